// Speed of the Edit page and the menu "Изображение" on a 24-megapixel photo (6000 × 4000): a preview
// step on the 220-pixel reference, Apply of each tab with its history copies, crop and quarter turns
// beside a plain copy of the photo, turns by any angle, resizing to half with each filter, and the
// auto-enhance dialog's six thumbnails. Run: build/bench/virmeya-bench-editing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_photo.h"
#include "editing/edit_adjustments.h"
#include "editing/enhance.h"
#include "editing/image_commands.h"
#include "editing/resize.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/geometry.h"
#include "imaging/parallel.h"

namespace {

using namespace virmeya;

const Bitmap& photo() { return benchPhoto(); }

const Bitmap& reference() {
  static const Bitmap r = Resample(photo(), 220, 147, ResampleFilter::Bilinear);
  return r;
}

EditValues sample(EditTab tab) {
  EditValues v;
  switch (tab) {
    case EditTab::Brightness: v.eBrid = 30, v.eCont = 20, v.eSat = 40; break;
    case EditTab::Hues: v.eHue = 60, v.eLight = 10; break;
    case EditTab::Balance: v.eRed = 40, v.eGreen = -20, v.eBlue = 10; break;
    case EditTab::Rotate: v.alv = 30; break;
    case EditTab::Crop: break;
  }
  return v;
}

// One slider move: back to the reference, then the tab's adjustment.
void PreviewStep(benchmark::State& state) {
  const EditTab tab = static_cast<EditTab>(state.range(0));
  const EditValues v = sample(tab);
  Bitmap preview;
  reference();  // made before the clock starts
  for (auto _ : state) {
    preview.assign(reference());
    applyEditTab(preview, tab, v, Bgr{128, 128, 128}, true);
    benchmark::DoNotOptimize(preview.data());
  }
}
BENCHMARK(PreviewStep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// "Применить" on a colour tab: UndoImage := layer 0, the adjustment in place, CommittedImage :=
// layer 0, into storage kept from the last time.
void ApplyColourTab(benchmark::State& state) {
  const EditTab tab = static_cast<EditTab>(state.range(0));
  const EditValues v = sample(tab);
  Bitmap layer = photo().clone(), undo = photo().clone(), committed = photo().clone();
  for (auto _ : state) {
    undo.assign(layer);
    applyEditTab(layer, tab, v, Bgr{128, 128, 128}, false);
    committed.assign(layer);
    benchmark::DoNotOptimize(committed.data());
  }
}
BENCHMARK(ApplyColourTab)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The yardstick for crop and quarter turns: one plain copy of the photo's bytes.
void Memcpy(benchmark::State& state) {
  Bitmap target = photo().clone();
  for (auto _ : state) {
    std::memcpy(target.data(), photo().data(), photo().byteCount());
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

void CropToSelection(benchmark::State& state) {
  const PixelRect r = initialCropSelection(photo().width(), photo().height());
  for (auto _ : state) {
    Bitmap out = Crop(photo(), r.x, r.y, r.width, r.height);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(CropToSelection)->Unit(benchmark::kMillisecond);

// "90  вправо" (−90) and " 90 влево  " (90). The turn runs on both cores: the process_time rows
// count both, the others the calling thread only.
void QuarterTurn(benchmark::State& state) {
  const double degrees = static_cast<double>(state.range(0));
  for (auto _ : state) {
    Bitmap out = Rotate(photo(), degrees, false, Bgr{128, 128, 128});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(QuarterTurn)->Arg(-90)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(QuarterTurn)->Arg(-90)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void Mirror(benchmark::State& state) {
  Bitmap work = photo().clone();
  for (auto _ : state) {
    runImageCommand(work, ImageCommand::Mirror);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(Mirror)->Unit(benchmark::kMillisecond);

// Apply on "Поворот" (nearest pixel) and the same turn with antialiasing (what the peers compare).
void RotateAnyAngle(benchmark::State& state) {
  const bool antialias = state.range(0) != 0;
  for (auto _ : state) {
    Bitmap out = Rotate(photo(), 45, antialias, Bgr{128, 128, 128});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(RotateAnyAngle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ResizeToHalf(benchmark::State& state) {
  const ResizeFilterInfo& f = kResizeFilters[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(f.word));
  for (auto _ : state) {
    Bitmap out = Resample(photo(), 3000, 2000, f.filter);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(ResizeToHalf)->DenseRange(0, kResizeFilterCount - 1)->Unit(benchmark::kMillisecond);

// The dialog's six thumbnails: the 200-pixel copy, then the five corrections side by side on the
// executor, as the dialog runs them.
void EnhanceThumbnails(benchmark::State& state) {
  for (auto _ : state) {
    const Bitmap base = enhanceThumbnailBase(photo());
    Bitmap variants[kEnhanceVariantCount];
    parallelRows(kEnhanceVariantCount - 1, [&](int i0, int i1) {
      for (int i = i0 + 1; i <= i1; ++i) {
        variants[i].assign(base);
        applyEnhanceVariant(variants[i], i);
      }
    }, 1);
    benchmark::DoNotOptimize(variants[5].data());
  }
}
BENCHMARK(EnhanceThumbnails)->Unit(benchmark::kMillisecond);

void Shadow(benchmark::State& state) {
  Bitmap work;
  for (auto _ : state) {
    work.assign(photo());
    runImageCommand(work, ImageCommand::Shadow);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(Shadow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
