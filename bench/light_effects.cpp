// Speed of the light-overlay and natural effects on a 24-megapixel photo, against one memcpy of the
// photo and the decoding of a full-size overlay (1600 × 1200). The overlay is handed over decoded,
// as the content loader's cache hands it to Apply; a new overlay adds BM_DecodeOverlay.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "algorithms/light_effects.h"
#include "algorithms/natural_effects.h"
#include "bench/bench_photo.h"
#include "imaging/codecs/codecs.h"

namespace virmeya {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// The effects work in place, so they run on a working copy of the shared test photo.
Bitmap& photo() {
  static Bitmap b = benchPhoto().clone();
  return b;
}

// A glow-like overlay: smooth, with every level from black to white.
const Bitmap& overlay() {
  static const Bitmap o = [] {
    Bitmap b(1600, 1200);
    for (int y = 0; y < 1200; ++y) {
      for (int x = 0; x < 1600; ++x) {
        const int d = ((x - 800) * (x - 800) + (y - 600) * (y - 600)) / 4000;
        b.setPixel(x, y, rgb(static_cast<std::uint8_t>(std::max(0, 255 - d)), static_cast<std::uint8_t>((x / 7) & 255),
                             static_cast<std::uint8_t>((y / 5) & 255)));
      }
    }
    return b;
  }();
  return o;
}

void BM_Memcpy(benchmark::State& state) {
  Bitmap& src = photo();
  static Bitmap dst = Bitmap::uninitialized(kWidth, kHeight);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.byteCount());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeOverlay(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "virmeya-bench-light-overlay.jpg";
  writePicture(overlay(), path, WriteOptions{JpegOptions{92, 0, true}});
  for (auto _ : state) benchmark::DoNotOptimize(readPicture(path));
}
BENCHMARK(BM_DecodeOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class Effect>
void runOnPhoto(benchmark::State& state, Effect&& effect) {
  Bitmap& p = photo();
  Progress progress;
  for (auto _ : state) {
    effect(p, &progress);
    benchmark::ClobberMemory();
  }
}

// Single-pass effects: goal 3 × memcpy (+ decode).
void BM_NightGlow(benchmark::State& s) {
  runOnPhoto(s, [](Bitmap& p, Progress* pr) { NightGlowEffect(p, overlay(), 25, 80, pr); });
}
void BM_NightGlowBrighter(benchmark::State& s) {
  runOnPhoto(s, [](Bitmap& p, Progress* pr) { NightGlowEffect(p, overlay(), 60, 80, pr); });
}
void BM_SpotLight(benchmark::State& s) {
  runOnPhoto(s, [](Bitmap& p, Progress* pr) { SpotLightEffect(p, overlay(), 25, 110, pr); });
}
void BM_Stars(benchmark::State& s) {
  runOnPhoto(s, [](Bitmap& p, Progress* pr) { StarsEffect(p, overlay(), 25, 70, pr); });
}
void BM_ColorLight(benchmark::State& s) {
  runOnPhoto(s, [](Bitmap& p, Progress* pr) { ColorLightEffect(p, overlay(), 0, pr); });
}
void BM_ColorLightBrighter(benchmark::State& s) {
  runOnPhoto(s, [](Bitmap& p, Progress* pr) { ColorLightEffect(p, overlay(), 40, pr); });
}
void BM_LightSoft(benchmark::State& s) {
  runOnPhoto(s, [](Bitmap& p, Progress* pr) { LightEffect(p, overlay(), LightMode::Soft, 30, pr); });
}
void BM_NightEffect(benchmark::State& s) {
  const int variant = static_cast<int>(s.range(0));
  runOnPhoto(s, [variant](Bitmap& p, Progress*) { NightEffect(p, variant); });
}
BENCHMARK(BM_NightGlow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NightGlowBrighter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpotLight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stars)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorLight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorLightBrighter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LightSoft)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NightEffect)->Arg(0)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// Layer effects: goal 6 × memcpy (+ decode).
void BM_LightBlend(benchmark::State& s) {
  const auto mode = static_cast<LightMode>(s.range(0));
  runOnPhoto(s, [mode](Bitmap& p, Progress* pr) { LightEffect(p, overlay(), mode, 30, pr); });
}
void BM_ScreenOverlay(benchmark::State& s) {
  const int darkening = static_cast<int>(s.range(0));
  runOnPhoto(s, [darkening](Bitmap& p, Progress* pr) { ScreenOverlayEffect(p, overlay(), darkening, pr); });
}
BENCHMARK(BM_LightBlend)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScreenOverlay)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace virmeya

BENCHMARK_MAIN();
