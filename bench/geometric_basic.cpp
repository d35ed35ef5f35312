// Speed of the geometric and basic effects on a 24-megapixel photo, against one memcpy of it. Each
// run works on a fresh copy made outside the timing (the effects change the picture in place). The
// CPU column is the whole process's (all worker threads), the steady figure on a shared machine.
#include <benchmark/benchmark.h>

#include <cstring>

#include "algorithms/basic_effects.h"
#include "algorithms/geometric_effects.h"
#include "bench/bench_photo.h"

namespace virmeya {
namespace {

void BM_Memcpy(benchmark::State& state) {
  const Bitmap& src = benchPhoto();
  static Bitmap dst = Bitmap::uninitialized(src.width(), src.height());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.byteCount());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Runs `effect` on a copy of the photo each iteration; the copy is not timed.
template <class Effect>
void onCopy(benchmark::State& state, Effect effect) {
  static Bitmap work = Bitmap::uninitialized(benchPhoto().width(), benchPhoto().height());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), benchPhoto().data(), benchPhoto().byteCount());
    state.ResumeTiming();
    effect(work);
    benchmark::ClobberMemory();
  }
}

void BM_FishEye(benchmark::State& state) {
  onCopy(state, [&](Bitmap& b) { FishEyeEffect(b, static_cast<float>(state.range(0))); });
}
BENCHMARK(BM_FishEye)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Twirl(benchmark::State& state) {
  onCopy(state, [&](Bitmap& b) { TwirlEffect(b, static_cast<int>(state.range(0))); });
}
BENCHMARK(BM_Twirl)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Defocus(benchmark::State& state) {
  onCopy(state, [&](Bitmap& b) { BlurEffect(b, static_cast<int>(state.range(0)), BlurMode::Defocus); });
}
BENCHMARK(BM_Defocus)->Arg(2)->Arg(25)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Noise(benchmark::State& state) {
  onCopy(state, [&](Bitmap& b) {
    Random random(2026);
    NoiseEffect(b, 45, static_cast<NoiseKind>(state.range(0)), random);
  });
}
BENCHMARK(BM_Noise)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_BrightnessPreset(benchmark::State& state) {
  onCopy(state, [&](Bitmap& b) { BrightnessContrastEffect(b, static_cast<int>(state.range(0))); });
}
BENCHMARK(BM_BrightnessPreset)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_WhiteBalance(benchmark::State& state) {
  onCopy(state, [&](Bitmap& b) { WhiteBalanceEffect(b, 0); });
}
BENCHMARK(BM_WhiteBalance)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace virmeya

BENCHMARK_MAIN();
