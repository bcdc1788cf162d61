// PadData over the gap lengths that packing meets: the short gaps behind
// entries, and a long run to show the cost per byte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "model/format/pad_data.h"

namespace {

void BM_PadData(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const uint32_t selector = static_cast<uint32_t>(state.range(1));
  std::vector<char> block(static_cast<std::size_t>(size) + 1);
  char* buffer = block.data();
  for (auto _ : state) {
    // Odd start: the fill must begin with 'P' wherever the gap begins.
    PadData(buffer, 1, size, AlignmentOf(selector).fill);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (size - 1));
}

// selector 1: "PAD128" text, 128-byte unit; selector 0: zeros, 2048-byte unit.
BENCHMARK(BM_PadData)
    ->ArgNames({"bytes", "selector"})
    ->Args({128, 1})
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Args({1 << 20, 1})
    ->Args({1 << 20, 0});

}  // namespace
