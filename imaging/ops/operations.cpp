// The operations table.
#include "imaging/ops/operations.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "imaging/ops/auto_correct.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/filters.h"
#include "imaging/ops/geometry.h"

namespace virmeya {

namespace {

// The integer bounds are held as doubles in the same fields Real uses, and checkOpValue compares
// parsed values against them.
OpParam integer(std::string name, int lo, int hi, std::string fallback) {
  return OpParam{std::move(name), OpParamKind::Int, static_cast<double>(lo), static_cast<double>(hi), std::move(fallback), {}};
}
OpParam real(std::string name, double lo, double hi, std::string fallback) {
  return OpParam{std::move(name), OpParamKind::Real, lo, hi, std::move(fallback), {}};
}
OpParam colour(std::string name, std::string fallback) { return OpParam{std::move(name), OpParamKind::Colour, 0, 0, std::move(fallback), {}}; }
// The default of a choice is its first entry, so "horizontal" for Flip and "bilinear" for
// Resample.
OpParam choice(std::string name, std::vector<std::string> choices) {
  std::string first = choices.front();
  return OpParam{std::move(name), OpParamKind::Choice, 0, 0, first, std::move(choices)};
}

// Upper bound the table sets for target sizes and crop coordinates.
constexpr int kMaxSide = 30000;

// The keys are the words of the Resample choice list. A value that passed checkOpValue is
// lowercased and is one of them; any other name makes at() throw std::out_of_range.
ResampleFilter filterNamed(const std::string& n) {
  static const std::map<std::string, ResampleFilter> filters = {
      {"bilinear", ResampleFilter::Bilinear}, {"bicubic", ResampleFilter::Bicubic}, {"mitchell", ResampleFilter::Mitchell},
      {"hermite", ResampleFilter::Hermite},   {"bell", ResampleFilter::Bell},       {"bspline", ResampleFilter::BSpline},
      {"none", ResampleFilter::None}};
  return filters.at(n);
}

const std::vector<ImageOperation>& table() {
  // Built once, on the first call, as a function-local static, and imageOperations lists the
  // entries in this order. An empty fallback, as for the sizes of Crop and of both resamplings,
  // makes the parameter required.
  static const std::vector<ImageOperation> operations = {
      {"AdjustTint", {real("degrees", -360, 360, "0")}, [](Bitmap& b, const OpValues& v) { AdjustTint(b, v.real("degrees")); }},
      {"Colorize", {integer("hue", -360, 360, "0"), integer("saturation", 0, 255, "50"), real("factor", 0, 100, "1")},
       [](Bitmap& b, const OpValues& v) { Colorize(b, v.integer("hue"), v.integer("saturation"), v.real("factor")); }},
      {"AdjustSaturation", {integer("amount", -100, 160, "0")},
       [](Bitmap& b, const OpValues& v) { AdjustSaturation(b, v.integer("amount")); }},
      {"AdjustBrightnessContrastSaturation",
       {integer("brightness", -100, 300, "0"), integer("contrast", -100, 100, "0"), integer("saturation", -100, 500, "0")},
       [](Bitmap& b, const OpValues& v) {
         // Each routine reads its numbers back from the checked text through OpValues, by the same
         // names its parameter list declares.
         AdjustBrightnessContrastSaturation(b, v.integer("brightness"), v.integer("contrast"), v.integer("saturation"));
       }},
      {"WhiteBalance_coef", {real("red", 0, 10, "1"), real("green", 0, 10, "1"), real("blue", 0, 10, "1")},
       [](Bitmap& b, const OpValues& v) { WhiteBalance_coef(b, v.real("red"), v.real("green"), v.real("blue")); }},
      {"Contrast", {integer("amount", -100, 300, "0")}, [](Bitmap& b, const OpValues& v) { Contrast(b, v.integer("amount")); }},
      {"IntensityRGBall", {integer("red", -255, 255, "0"), integer("green", -255, 255, "0"), integer("blue", -255, 255, "0")},
       [](Bitmap& b, const OpValues& v) { IntensityRGBall(b, v.integer("red"), v.integer("green"), v.integer("blue")); }},
      {"ConvertToGray", {}, [](Bitmap& b, const OpValues&) { ConvertToGray(b); }},
      {"Negative", {}, [](Bitmap& b, const OpValues&) { Negative(b); }},
      {"Sobel", {}, [](Bitmap& b, const OpValues&) { Sobel(b); }},
      {"BoxBlur", {}, [](Bitmap& b, const OpValues&) { BoxBlur(b); }},
      {"ConvertToBWThreshold", {integer("threshold", -1, 256, "-1")},
       [](Bitmap& b, const OpValues& v) { ConvertToBWThreshold(b, v.integer("threshold")); }},
      {"Blur", {real("radius", 0, 2000, "5")}, [](Bitmap& b, const OpValues& v) { Blur(b, v.real("radius")); }},
      {"Sharpen", {integer("intensity", 0, 100, "10"), integer("neighbourhood", 2, 50, "4")},
       [](Bitmap& b, const OpValues& v) { Sharpen(b, v.integer("intensity"), v.integer("neighbourhood")); }},
      {"Flip", {choice("direction", {"horizontal", "vertical"})},
       [](Bitmap& b, const OpValues& v) {
         // Any word other than "vertical" flips left to right, and the choice list admits only the
         // two.
         Flip(b, v.word("direction") == "vertical" ? FlipDirection::Vertical : FlipDirection::Horizontal);
       }},
      {"Rotate", {real("angle", -360, 360, "0"), integer("antialias", 0, 1, "1"), colour("background", "FFFFFF")},
       [](Bitmap& b, const OpValues& v) { b = Rotate(b, v.real("angle"), v.flag("antialias"), v.colour("background")); }},
      {"Crop", {integer("x", 0, kMaxSide, "0"), integer("y", 0, kMaxSide, "0"), integer("width", 1, kMaxSide, ""), integer("height", 1, kMaxSide, "")},
       [](Bitmap& b, const OpValues& v) { b = Crop(b, v.integer("x"), v.integer("y"), v.integer("width"), v.integer("height")); }},
      {"ResampleNoFilter", {integer("width", 1, kMaxSide, ""), integer("height", 1, kMaxSide, "")},
       [](Bitmap& b, const OpValues& v) { b = ResampleNoFilter(b, v.integer("width"), v.integer("height")); }},
      {"Resample",
       {integer("width", 1, kMaxSide, ""), integer("height", 1, kMaxSide, ""),
        choice("filter", {"bilinear", "bicubic", "mitchell", "hermite", "bell", "bspline", "none"})},
       [](Bitmap& b, const OpValues& v) { b = Resample(b, v.integer("width"), v.integer("height"), filterNamed(v.word("filter"))); }},
      {"HSLVariation", {real("hue", -360, 360, "0"), integer("saturation", -100, 100, "0"), integer("lightness", -100, 100, "0")},
       [](Bitmap& b, const OpValues& v) { HSLVariation(b, v.real("hue"), v.integer("saturation"), v.integer("lightness")); }},
      {"SoftShadow",
       {integer("radius", 0, 500, "10"), integer("offsetx", -1000, 1000, "8"), integer("offsety", -1000, 1000, "8"),
        colour("color", "000000"), integer("intensity", 0, 100, "100")},
       [](Bitmap& b, const OpValues& v) {
         // Size-changing operations assign their result to `b`, replacing the caller's picture;
         // Rotate, Crop and both resamplings do the same.
         b = SoftShadow(b, v.integer("radius"), v.integer("offsetx"), v.integer("offsety"), v.colour("color"), v.integer("intensity"));
       }},
      {"InnerShadow", {integer("radius", 0, 500, "10"), colour("color", "000000")},
       [](Bitmap& b, const OpValues& v) { InnerShadow(b, v.integer("radius"), v.colour("color")); }},
      {"Wave",
       {integer("amplitude", -1000, 1000, "10"), integer("wavelength", 1, 100000, "50"), real("phase", -360, 360, "0"),
        integer("reflective", 0, 1, "0")},
       [](Bitmap& b, const OpValues& v) {
         // "reflective" is an integer 0 or 1 read through flag(), which is true for any non-zero
         // value.
         Wave(b, v.integer("amplitude"), v.integer("wavelength"), v.real("phase"), v.flag("reflective"));
       }},
      {"ConvertTo", {integer("colors", 2, 256, "16")}, [](Bitmap& b, const OpValues& v) { ConvertTo(b, v.integer("colors")); }},
      {"AutoLevels", {}, [](Bitmap& b, const OpValues&) { AutoLevels(b); }},
      {"AutoWhiteBalance", {}, [](Bitmap& b, const OpValues&) { AutoWhiteBalance(b); }},
      {"Equalize", {}, [](Bitmap& b, const OpValues&) { Equalize(b); }},
      {"AutoEnhance", {}, [](Bitmap& b, const OpValues&) { AutoEnhance(b, EnhanceParameters{60, 20, 2, 25}); }},
      {"Wallis", {}, [](Bitmap& b, const OpValues&) { Wallis(b, WallisParameters{2, 2, 0, 50, 10, 50, 50, 50}); }},
  };
  // The reference is to the static table, so it stays valid for the rest of the program.
  return operations;
}

std::string lower(std::string s) {
  // Each char reaches tolower as unsigned char, which keeps bytes above 127 out of the negative
  // values tolower cannot take.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string formatNumber(double v) {
  std::ostringstream out;
  // Default stream formatting gives six significant digits, so the table's bounds print as whole
  // numbers: 2000 as "2000", −360 as "-360".
  out << v;
  return out.str();
}

}  // namespace

// A key missing from `text` makes at() throw std::out_of_range, and stod and stoi expect text that
// already passed checkOpValue.
double OpValues::real(const std::string& k) const { return std::stod(text.at(k)); }
int OpValues::integer(const std::string& k) const { return std::stoi(text.at(k)); }

Bgr OpValues::colour(const std::string& k) const {
  std::string t = text.at(k);
  if (!t.empty() && t[0] == '#') t.erase(0, 1);
  // Example: "#FF8000" loses its '#' and parses to 0xFF8000. The casts keep the low byte of each
  // shift, giving red 255, green 128 and blue 0.
  const unsigned long v = std::stoul(t, nullptr, 16);
  return rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

// The span views the static table and stays valid for the rest of the program.
std::span<const ImageOperation> imageOperations() { return table(); }

// A linear scan compares lowercase forms, so "sobel" and "SOBEL" both find "Sobel"; the first
// matching entry is returned.
const ImageOperation* findImageOperation(const std::string& name) {
  const std::string wanted = lower(name);
  for (const ImageOperation& op : table()) {
    if (lower(op.name) == wanted) return &op;
  }
  return nullptr;
}

// Example: integer("radius", 0, 500, "10") reads "radius=0..500 (целое), по умолчанию 10". A
// choice lists its words joined by "|", and an empty fallback reads "обязательный".
std::string describeOpParam(const OpParam& p) {
  std::string d = p.name + "=";
  switch (p.kind) {
    case OpParamKind::Int: d += formatNumber(p.lo) + ".." + formatNumber(p.hi) + " (целое)"; break;
    case OpParamKind::Real: d += formatNumber(p.lo) + ".." + formatNumber(p.hi); break;
    case OpParamKind::Colour: d += "RRGGBB"; break;
    case OpParamKind::Choice:
      for (std::size_t i = 0; i < p.choices.size(); ++i) d += (i ? "|" : "") + p.choices[i];
      break;
  }
  d += p.fallback.empty() ? ", обязательный" : ", по умолчанию " + p.fallback;
  return d;
}

// Checks one value against its parameter; returns an empty string or the reason it is refused.
std::string checkOpValue(const OpParam& p, std::string& value) {
  const char* begin = value.data();
  const char* end = begin + value.size();
  switch (p.kind) {
    case OpParamKind::Int: {
      long long v = 0;
      // from_chars must consume the whole string, so "12a", " 12" and "+12" are refused. Parsing
      // into long long means a value beyond int is refused by the range test instead of wrapping,
      // and the table's int-sized ranges keep the later stoi within int.
      const auto [ptr, ec] = std::from_chars(begin, end, v);
      if (ec != std::errc() || ptr != end) return "ожидается целое число";
      if (v < p.lo || v > p.hi) return "допустимы значения от " + formatNumber(p.lo) + " до " + formatNumber(p.hi);
      return {};
    }
    case OpParamKind::Real: {
      double v = 0;
      const auto [ptr, ec] = std::from_chars(begin, end, v);
      // A value too large for double comes back as result_out_of_range and is refused, and
      // isfinite also turns away "inf" and "nan", which from_chars accepts.
      if (ec != std::errc() || ptr != end || !std::isfinite(v)) return "ожидается число";
      if (v < p.lo || v > p.hi) return "допустимы значения от " + formatNumber(p.lo) + " до " + formatNumber(p.hi);
      return {};
    }
    case OpParamKind::Colour: {
      std::string t = value[0] == '#' ? value.substr(1) : value;
      // One leading '#' is allowed, then exactly six hex digits, so "#00ff7f" passes and "FFF"
      // does not.
      if (t.size() != 6 || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isxdigit(c); })) {
        return "ожидается цвет RRGGBB (шесть шестнадцатеричных цифр)";
      }
      return {};
    }
    case OpParamKind::Choice: {
      // The value is lowercased in the caller's string before the lookup, even when it is then
      // refused. This is why `value` is not const, and why word() later matches the table's
      // lowercase names.
      value = lower(value);
      if (std::find(p.choices.begin(), p.choices.end(), value) == p.choices.end()) {
        std::string all;
        // The accepted words are joined with ", " for the message.
        for (const std::string& c : p.choices) all += (all.empty() ? "" : ", ") + c;
        return "возможны значения: " + all;
      }
      return {};
    }
  }
  return {};
}

}  // namespace virmeya
