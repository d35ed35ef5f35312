// Embedded colour profiles: a picture whose file carries an ICC profile (Display P3 from phones,
// Adobe RGB from cameras) is converted to sRGB as it is read, so the screen, the effects and the
// saved file all show its true colours. Relative colorimetric with black-point compensation, as
// photo programs do. A profile that cannot be used leaves the pixels as stored, with a notice. HEIF and
// AVIF describe colours by numbers (H.273) instead; a profile is made from those.
#include <lcms2.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/codecs/codec_internal.h"

namespace virmeya::codecs {

namespace {

struct Profile {
  cmsHPROFILE handle;
  explicit Profile(cmsHPROFILE h) : handle(h) {}
  ~Profile() {
    if (handle != nullptr) cmsCloseProfile(handle);
  }
};

struct Transform {
  cmsHTRANSFORM handle;
  ~Transform() {
    if (handle != nullptr) cmsDeleteTransform(handle);
  }
};

// lcms reports problems through a global handler; ours stays silent (the notice says it in words).
void quietErrors(cmsContext, cmsUInt32Number, const char*) {}

constexpr const char* kBrokenProfile =
    "цветовой профиль, встроенный в файл, повреждён; цвета показаны без его учёта";

// Whether the transform leaves every colour of a coarse grid as it is: then the profile is sRGB (or
// as good as), and the picture is left alone instead of paying for a pass that changes nothing.
bool isIdentity(cmsHTRANSFORM transform) {
  constexpr int kSteps = 9;
  std::uint8_t in[kSteps * kSteps * kSteps * 3];
  std::uint8_t out[sizeof in];
  std::size_t i = 0;
  for (int b = 0; b < kSteps; ++b) {
    for (int g = 0; g < kSteps; ++g) {
      for (int r = 0; r < kSteps; ++r) {
        in[i++] = static_cast<std::uint8_t>(b * 255 / (kSteps - 1));
        in[i++] = static_cast<std::uint8_t>(g * 255 / (kSteps - 1));
        in[i++] = static_cast<std::uint8_t>(r * 255 / (kSteps - 1));
      }
    }
  }
  cmsDoTransform(transform, in, out, kSteps * kSteps * kSteps);
  return std::memcmp(in, out, sizeof in) == 0;
}

}  // namespace

SrgbConversion::SrgbConversion(const Bytes& profile, bool bgr, std::string& notice) {
  if (profile.empty()) return;
  static std::once_flag quiet;
  std::call_once(quiet, [] { cmsSetLogErrorHandler(quietErrors); });
  const Profile source(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
  if (source.handle == nullptr) {
    notice = kBrokenProfile;
    return;
  }
  // Grey and CMYK profiles describe pictures this program already turned into plain RGB.
  if (cmsGetColorSpace(source.handle) != cmsSigRgbData) return;
  const Profile srgb(cmsCreate_sRGBProfile());
  // No cache: the transform is shared by the threads converting bands of rows.
  const cmsUInt32Number format = bgr ? TYPE_BGR_8 : TYPE_RGB_8;
  Transform transform{cmsCreateTransform(source.handle, format, srgb.handle, format, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE)};
  if (transform.handle == nullptr) {
    notice = kBrokenProfile;
    return;
  }
  if (isIdentity(transform.handle)) return;
  transform_ = std::exchange(transform.handle, nullptr);
}

SrgbConversion::~SrgbConversion() {
  if (transform_ != nullptr) cmsDeleteTransform(transform_);
}

void SrgbConversion::apply(std::uint8_t* pixels, std::size_t count) const {
  cmsDoTransform(transform_, pixels, pixels, static_cast<cmsUInt32Number>(count));
}

void convertToSrgb(DecodedPicture& picture) {
  if (picture.iccProfile.empty() || picture.bitmap.empty()) return;
  const SrgbConversion conversion(picture.iccProfile, true, picture.notice);
  if (!conversion.changesColours()) return;
  Bitmap& bitmap = picture.bitmap;
  const auto width = static_cast<std::size_t>(bitmap.width());
  tbb::parallel_for(tbb::blocked_range<int>(0, bitmap.height(), 64), [&](const tbb::blocked_range<int>& rows) {
    for (int y = rows.begin(); y < rows.end(); ++y) conversion.apply(bitmap.row(y), width);
  });
}

namespace {

// A profile's bytes as lcms saves them; empty when it cannot.
Bytes savedProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  Bytes bytes;
  if (profile != nullptr && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  return bytes;
}

struct Primaries {
  int code;  // H.273 ColourPrimaries
  cmsCIExyYTRIPLE rgb;
  cmsCIExyY white;
};

constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyY kIlluminantC{0.310, 0.316, 1.0};
constexpr cmsCIExyY kDciWhite{0.314, 0.351, 1.0};
constexpr Primaries kPrimaries[] = {
    {1, {{0.640, 0.330, 1.0}, {0.300, 0.600, 1.0}, {0.150, 0.060, 1.0}}, kD65},    // BT.709, sRGB
    {4, {{0.670, 0.330, 1.0}, {0.210, 0.710, 1.0}, {0.140, 0.080, 1.0}}, kIlluminantC},  // BT.470 M
    {5, {{0.640, 0.330, 1.0}, {0.290, 0.600, 1.0}, {0.150, 0.060, 1.0}}, kD65},    // BT.470 B, G
    {6, {{0.630, 0.340, 1.0}, {0.310, 0.595, 1.0}, {0.155, 0.070, 1.0}}, kD65},    // BT.601 525 lines
    {7, {{0.630, 0.340, 1.0}, {0.310, 0.595, 1.0}, {0.155, 0.070, 1.0}}, kD65},    // SMPTE 240M
    {8, {{0.681, 0.319, 1.0}, {0.243, 0.692, 1.0}, {0.145, 0.049, 1.0}}, kIlluminantC},  // film
    {9, {{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}}, kD65},    // BT.2020, BT.2100
    {11, {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}}, kDciWhite},  // DCI-P3
    {12, {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}}, kD65},   // Display P3
    {22, {{0.630, 0.340, 1.0}, {0.295, 0.605, 1.0}, {0.155, 0.077, 1.0}}, kD65},   // EBU 3213
};

// High dynamic range brought into the picture's range: linear light where 1 is the reference white
// (203 cd/m²), kept as it is up to a knee and then rolled off smoothly towards 1 (continuous, with
// slope 1 at the knee), so highlights keep some shape instead of clipping flat.
double toneMapped(double x) {
  constexpr double kKnee = 0.75;
  if (x <= kKnee) return x;
  return kKnee + (1 - kKnee) * (1 - std::exp(-(x - kKnee) / (1 - kKnee)));
}

// SMPTE ST 2084 (PQ): signal to luminance in cd/m².
double pqToNits(double signal) {
  constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
  constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
  const double p = std::pow(signal, 1 / m2);
  return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// ARIB STD-B67 (HLG): signal to scene light (0..1), by the inverse of its camera curve.
double hlgToScene(double signal) {
  constexpr double a = 0.17883277, b = 1 - 4 * a, c = 0.55991073;
  return signal <= 0.5 ? signal * signal / 3 : (std::exp((signal - c) / a) + b) / 12;
}

constexpr double kReferenceWhiteNits = 203;
// HLG's display light is its scene light to the power 1.2 (its system gamma at 1000 cd/m²); the
// reference white is the signal 0.75.
constexpr double kHlgSystemGamma = 1.2;

// The tone curve of an H.273 transfer characteristic, or null for one we cannot follow.
cmsToneCurve* transferCurve(int transfer) {
  constexpr int kTable = 4096;
  switch (transfer) {
    // The sRGB curve itself, and the video curves (BT.709, BT.601, BT.2020, SMPTE 240M), which
    // displays and browsers show as sRGB.
    case 1: case 2: case 6: case 7: case 13: case 14: case 15: {
      const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
      return cmsBuildParametricToneCurve(nullptr, 4, srgb);
    }
    case 4: return cmsBuildGamma(nullptr, 2.2);
    case 5: return cmsBuildGamma(nullptr, 2.8);
    case 8: return cmsBuildGamma(nullptr, 1.0);
    case 16:
    case 18: {
      const double hlgWhite = std::pow(hlgToScene(0.75), kHlgSystemGamma);
      std::vector<float> table(kTable);
      for (int i = 0; i < kTable; ++i) {
        const double signal = static_cast<double>(i) / (kTable - 1);
        const double light = transfer == 16 ? pqToNits(signal) / kReferenceWhiteNits
                                            : std::pow(hlgToScene(signal), kHlgSystemGamma) / hlgWhite;
        table[static_cast<std::size_t>(i)] = static_cast<float>(toneMapped(light));
      }
      return cmsBuildTabulatedToneCurveFloat(nullptr, kTable, table.data());
    }
    default: return nullptr;
  }
}

}  // namespace

std::optional<Bytes> nclxProfile(int primaries, int transfer) {
  if (primaries == 2) primaries = 1;  // unspecified: taken as sRGB's, like an untagged picture
  const auto found = std::find_if(std::begin(kPrimaries), std::end(kPrimaries),
                                  [primaries](const Primaries& p) { return p.code == primaries; });
  cmsToneCurve* curve = transferCurve(transfer);
  if (found == std::end(kPrimaries) || curve == nullptr) {
    if (curve != nullptr) cmsFreeToneCurve(curve);
    return std::nullopt;
  }
  const bool srgbCurve = transfer == 1 || transfer == 2 || transfer == 6 || transfer == 7 || transfer == 13 ||
                         transfer == 14 || transfer == 15;
  if (primaries == 1 && srgbCurve) {
    cmsFreeToneCurve(curve);
    return Bytes{};
  }
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const Profile profile(cmsCreateRGBProfile(&found->white, &found->rgb, curves));
  cmsFreeToneCurve(curve);
  Bytes bytes = savedProfile(profile.handle);
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

Bytes srgbProfile() {
  static const Bytes profile = [] {
    const Profile srgb(cmsCreate_sRGBProfile());
    return savedProfile(srgb.handle);
  }();
  return profile;
}

}  // namespace virmeya::codecs
