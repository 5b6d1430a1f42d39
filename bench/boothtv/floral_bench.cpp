// The floral background on the generated card: a new colour pair (copy, recolour, fast PNG encode
// of 1920×1080; the stretch is made once per process) — target under 60 ms; a cache hit — target
// under 1 ms.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boothtv/floral.h"

namespace {

const std::vector<unsigned char>& cardBytes() {
  static const std::vector<unsigned char> bytes = [] {
    std::ifstream in(VC_FLORAL_TEMPLATE, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void BM_FloralNewColourPair(benchmark::State& state) {
  vc::boothtv::FloralBackground floral(cardBytes());
  if (!floral.RenderPNG("", "", true)) {
    state.SkipWithError("the floral card does not decode");
    return;
  }
  // Alternating pairs miss the one-entry cache every time.
  const char* pairs[2][2] = {{"#1E8C7E", "#7A2E9C"}, {"#C0392B", "#2E86C1"}};
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    auto png = floral.RenderPNG(pairs[i % 2][0], pairs[i % 2][1], false);
    ++i;
    bytes = png ? png->size() : 0;
    benchmark::DoNotOptimize(png);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FloralNewColourPair)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FloralCacheHit(benchmark::State& state) {
  vc::boothtv::FloralBackground floral(cardBytes());
  if (!floral.RenderPNG("#1E8C7E", "#7A2E9C", false)) {
    state.SkipWithError("the floral card does not decode");
    return;
  }
  for (auto _ : state) {
    auto png = floral.RenderPNG("#1e8c7e", "#7a2e9c", false);
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_FloralCacheHit)->Unit(benchmark::kMicrosecond);

}  // namespace
