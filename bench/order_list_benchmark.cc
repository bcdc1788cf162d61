// Reading an order list: a whole list of 200 and of 20,000 entry lines
// through ReadOrderList.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "model/format/archive_layout.h"
#include "model/format/order_list_format.h"
#include "model/format/order_list_lines.h"
#include "model/format/order_list_reading.h"
#include "model/buffers/path_buffer.h"

namespace {

// An order list as the extractor writes it, with `count` named entries.
std::string MakeOrderList(int count) {
  char header[kHeaderSize] = {};
  for (int32_t offset : kHeaderValueOffsets) StoreWord(header + offset, 1);
  ListHead head;
  MakeListHead(kArchiveFileExtension, sizeof kArchiveFileExtension - 1, header, &head);
  std::string text(head.text, head.length);
  char line[EntryLineCapacity(16)];
  for (int index = 0; index < count; ++index) {
    char name[16];
    const int length = std::snprintf(name, sizeof name, "e%06d.bin", index);
    const EntryLineFields fields{static_cast<uint32_t>(index), true, 0, name, static_cast<std::size_t>(length)};
    text.append(line, MakeEntryLine(fields, LineExtent::kWhole, line));
  }
  return text;
}

// The text in a real file stream, as the compactor reads it.
std::FILE* OpenText(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  return stream;
}

void BM_ReadOrderList(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string text = MakeOrderList(count);
  std::FILE* stream = OpenText(text);
  // The first stage reads the extension line before the header pairs.
  char extension[kPathBufferSize];
  PackingPlan plan;
  for (auto _ : state) {
    std::rewind(stream);
    ReadExtensionLine(stream, extension, sizeof extension);
    if (ReadOrderList(stream, &plan).problem != ListProblem::kNone) state.SkipWithError("the order list was refused");
    benchmark::DoNotOptimize(plan.entries.data());
  }
  std::fclose(stream);
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadOrderList)->ArgName("lines")->Arg(200)->Arg(20000);

}  // namespace
