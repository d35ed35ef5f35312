// Speed of the composite effects on a 24-megapixel photo, against one memcpy of the photo: the
// mosaic (hexagons, anti-aliased, MosEl 40), cubism (CubPos 200), the combinations and multi-photo.
// Each benchmark reports the process's peak resident memory; run one at a time (--benchmark_filter)
// to read the peak of that effect alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>

#include "algorithms/composite_effects.h"
#include "bench/bench_photo.h"

namespace virmeya {
namespace {

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The effect on a fresh copy of the photo each time; the copy is not timed.
template <class Effect>
void runOnPhoto(benchmark::State& state, Effect&& effect) {
  const Bitmap& photo = benchPhoto();
  Bitmap work;
  for (auto _ : state) {
    state.PauseTiming();
    work.assignPixels(photo);
    state.ResumeTiming();
    effect(work);
    benchmark::ClobberMemory();
  }
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_Memcpy(benchmark::State& state) {
  const Bitmap& photo = benchPhoto();
  Bitmap copy = photo.copyPixels();
  for (auto _ : state) {
    std::memcpy(copy.data(), photo.data(), photo.byteCount());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mosaic(benchmark::State& state) {
  Progress progress;
  runOnPhoto(state, [&](Bitmap& p) { MosaicEffect(p, MosaicSettings{}, &progress); });
}
BENCHMARK(BM_Mosaic)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cubism(benchmark::State& state) {
  Progress progress;
  runOnPhoto(state, [&](Bitmap& p) {
    Random random(2026);
    CubismEffect(p, 200, random, &progress);
  });
}
BENCHMARK(BM_Cubism)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Combinations(benchmark::State& state) {
  Progress progress;
  const int index = static_cast<int>(state.range(0));
  runOnPhoto(state, [&](Bitmap& p) { CombinationsEffect(p, index, &progress); });
}
BENCHMARK(BM_Combinations)->Arg(0)->Arg(2)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MultiPhoto(benchmark::State& state) {
  Progress progress;
  const int strength = static_cast<int>(state.range(0));
  runOnPhoto(state, [&](Bitmap& p) { MultiPhotoEffect(p, strength, &progress); });
}
BENCHMARK(BM_MultiPhoto)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace virmeya

BENCHMARK_MAIN();
