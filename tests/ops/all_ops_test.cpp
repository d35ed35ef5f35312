// Every operation on tiny and very narrow pictures: no crash, the promised size, determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/ops/operations.h"

namespace virmeya {
namespace {

// One run of a table operation with a set of values.
struct Op {
  std::string name;
  std::function<Bitmap(const Bitmap&)> run;
};

// The values a parameter is tried with: its default (a required size: a few pixels), every choice,
// and its ends where they are small enough for a test picture.
std::vector<std::string> trialValues(const OpParam& p) {
  auto number = [](double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  };
  std::vector<std::string> values = {p.fallback.empty() ? number(std::min(p.hi, p.lo + 6)) : p.fallback};
  if (p.kind == OpParamKind::Choice) values = p.choices;
  if (p.kind == OpParamKind::Int || p.kind == OpParamKind::Real) {
    for (double end : {p.lo, p.hi}) {
      if (std::abs(end) <= 1000 && number(end) != values.front()) values.push_back(number(end));
    }
  }
  return values;
}

// Every operation of the table with its defaults, then each parameter in turn at its trial values.
std::vector<Op> everyOperation() {
  std::vector<Op> ops;
  for (const ImageOperation& op : imageOperations()) {
    OpValues defaults;
    for (const OpParam& p : op.params) defaults.text[p.name] = trialValues(p).front();
    auto add = [&](const OpValues& values, const std::string& label) {
      ops.push_back({op.name + label, [&op, values](const Bitmap& b) {
                       Bitmap c = b.clone();
                       op.run(c, values);
                       return c;
                     }});
    };
    add(defaults, "");
    for (const OpParam& p : op.params) {
      for (const std::string& v : trialValues(p)) {
        OpValues values = defaults;
        values.text[p.name] = v;
        add(values, " " + p.name + "=" + v);
      }
    }
  }
  return ops;
}

Bitmap pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.setPixel(x, y, rgb(static_cast<std::uint8_t>(x * 53 + y), static_cast<std::uint8_t>(y * 31), static_cast<std::uint8_t>(x ^ y)));
  }
  return b;
}

TEST(EveryOperation, SurvivesTinyAndNarrowPicturesDeterministically) {
  for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {300, 2}, {2, 300}, {67, 45}}) {
    const Bitmap src = pattern(w, h);
    for (const Op& op : everyOperation()) {
      const Bitmap a = op.run(src);
      const Bitmap b = op.run(src);
      ASSERT_FALSE(a.empty()) << op.name << " " << w << "x" << h;
      EXPECT_TRUE(a.samePixels(b)) << op.name << " " << w << "x" << h;
    }
  }
}

TEST(EveryOperation, KeepsTheSizeUnlessItSaysOtherwise) {
  const Bitmap src = pattern(67, 45);
  for (const Op& op : everyOperation()) {
    const Bitmap out = op.run(src);
    const bool resizes = op.name.rfind("Rotate", 0) == 0 || op.name.rfind("Resample", 0) == 0 ||
                         op.name.rfind("Crop", 0) == 0 || op.name.rfind("SoftShadow", 0) == 0;
    if (resizes) continue;
    EXPECT_EQ(out.width(), 67) << op.name;
    EXPECT_EQ(out.height(), 45) << op.name;
  }
}

}  // namespace
}  // namespace virmeya
