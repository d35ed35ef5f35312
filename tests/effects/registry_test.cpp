// Every effect of the catalogue that is built, thumbnail and Apply, on pictures of awkward sizes,
// with one thread and with the executor's default: no crash, and the same bytes (or the same
// refusal). A new family joins this test by being in the catalogue. The suite also runs it under
// AddressSanitizer and UndefinedBehaviorSanitizer (CTest label "sanitize").
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "effects/apply.h"
#include "effects/thumbnails.h"
#include "imaging/parallel.h"

namespace virmeya {
namespace {

// One pixel, tiny pictures, the two thin extremes, and one tall enough to split into bands.
constexpr std::pair<int, int> kSizes[] = {{1, 1}, {2, 3}, {7, 7}, {3000, 2}, {2, 3000}, {37, 300}};
constexpr std::uint64_t kSeed = 20261212;

Bitmap pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel(x, y, rgb(static_cast<std::uint8_t>((x * 37 + y * 11) % 256), static_cast<std::uint8_t>((x * 5 + y * 29) % 256),
                           static_cast<std::uint8_t>((x * 13 + y * 3 + 100) % 256)));
    }
  }
  return b;
}

// What a run left: the picture, or the reason it refused.
struct Result {
  Bitmap picture;
  std::string failure;
};

bool operator==(const Result& a, const Result& b) {
  if (a.failure != b.failure) return false;
  const Bitmap& p = a.picture;
  const Bitmap& q = b.picture;
  if (p.width() != q.width() || p.height() != q.height() || p.hasAlpha() != q.hasAlpha()) return false;
  for (int y = 0; y < p.height(); ++y) {
    if (!std::equal(p.row(y), p.row(y) + 3 * p.width(), q.row(y))) return false;
    if (p.hasAlpha() && !std::equal(p.alphaRow(y), p.alphaRow(y) + p.width(), q.alphaRow(y))) return false;
  }
  return true;
}

Result thumbnail(const Bitmap& picture, const EffectChoice& c, const EffectContext& context) {
  try {
    return {makeThumbnail(picture, c.category, c.item, c.variant, context), {}};
  } catch (const std::exception& e) {
    return {Bitmap(), e.what()};
  }
}

Result apply(const Bitmap& picture, const EffectChoice& c, const EffectContext& context) {
  Result r;
  const ApplyOutcome outcome = renderEffect(picture, c, context, Bgr{128, 128, 128}, r.picture);
  if (!outcome) r = Result{Bitmap(), outcome.message};
  return r;
}

TEST(Registry, EveryEffectOnAwkwardSizesGivesTheSameBytesWithAnyThreadCount) {
  const ContentRoot content{VIRMEYA_CONTENT_DIR};
  const EffectsPanel panel;
  const FilterSetupValues setup;
  const EffectContext context{panel, setup, content, nullptr, kSeed};
  int runs = 0;
  for (const auto& [w, h] : kSizes) {
    const Bitmap picture = pattern(w, h);
    for (int c = 0; c < kCategoryCount; ++c) {
      const EffectCategory& category = effectCategory(c);
      for (int i = 0; i < static_cast<int>(category.items.size()); ++i) {
        const EffectItem& item = category.items[static_cast<std::size_t>(i)];
        if (!item.available()) continue;
        const int variants = item.showsPanel() ? 1 : item.thumbnailCount;
        for (int v = 0; v < variants; ++v) {
          const EffectChoice choice{c, i, v};
          SCOPED_TRACE(std::string(item.caption) + ", variant " + std::to_string(v) + ", " + std::to_string(w) + " × " +
                       std::to_string(h));
          for (auto* run : {&thumbnail, &apply}) {
            Result alone;
            withThreadLimit(1, [&] { alone = run(picture, choice, context); });
            const Result shared = run(picture, choice, context);
            EXPECT_TRUE(alone == shared) << (run == &apply ? "Apply" : "thumbnail") << ": " << alone.failure << " / "
                                         << shared.failure;
            // A size the effect accepts gives a picture.
            if (alone.failure.empty()) {
              EXPECT_FALSE(alone.picture.empty());
            }
            ++runs;
          }
        }
      }
    }
  }
  EXPECT_GT(runs, 0);
}

}  // namespace
}  // namespace virmeya
