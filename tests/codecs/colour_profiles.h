// Colour profiles made in code for the codec tests.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace virmeya::testing {

// An RGB profile with the sRGB tone curve, D65 white and the primaries given.
inline std::vector<std::uint8_t> profileWith(const cmsCIExyYTRIPLE& primaries) {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const double srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

// Display P3 as phones tag their photos: P3 primaries, D65 white, the sRGB tone curve.
inline std::vector<std::uint8_t> displayP3Profile() {
  return profileWith({{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}});
}

}  // namespace virmeya::testing
