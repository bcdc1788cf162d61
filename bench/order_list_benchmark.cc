// Reading an order list: a whole list of 200 and of 20,000 entry lines
// through ReadOrderList.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "model/format/hex_text.h"
#include "model/format/order_list_format.h"
#include "model/format/order_list_reading.h"
#include "model/buffers/path_buffer.h"

namespace {

std::string HexText(uint32_t value) {
  char digits[kHexDigitCount];
  FormatHex(value, digits);
  return std::string(digits, kHexDigitCount);
}

// An order list as the extractor writes it, with `count` named entries.
std::string MakeOrderList(int count) {
  std::string text = ".pzk\r\n; Offset - Value\r\n";
  for (int offset : {4, 8, 12, 20}) {
    text += HexText(static_cast<uint32_t>(offset)) + " " + HexText(1) + " \r\n";
  }
  text += kEntryCommentLine;
  text += "\r\n";
  for (int index = 0; index < count; ++index) {
    char name[16];
    std::snprintf(name, sizeof name, "e%06d.bin", index);
    text += HexText(static_cast<uint32_t>(index)) + " 0 " + name + " \r\n";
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
