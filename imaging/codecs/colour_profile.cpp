// Embedded colour profiles: a picture whose file carries an ICC profile (Display P3 from phones,
// Adobe RGB from cameras) is converted to sRGB as it is read, so the screen, the effects and the
// saved file all show its true colours. Relative colorimetric with black-point compensation, as
// photo programs do. A profile that cannot be used leaves the pixels as stored, with a notice.
#include <lcms2.h>
#include <tbb/parallel_for.h>

#include <mutex>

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

void convertToSrgb(DecodedPicture& picture) {
  if (picture.iccProfile.empty() || picture.bitmap.empty()) return;
  static std::once_flag quiet;
  std::call_once(quiet, [] { cmsSetLogErrorHandler(quietErrors); });
  const Profile source(cmsOpenProfileFromMem(picture.iccProfile.data(),
                                             static_cast<cmsUInt32Number>(picture.iccProfile.size())));
  if (source.handle == nullptr) {
    picture.notice = kBrokenProfile;
    return;
  }
  // Grey and CMYK profiles describe pictures this program already turned into plain RGB.
  if (cmsGetColorSpace(source.handle) != cmsSigRgbData) return;
  const Profile srgb(cmsCreate_sRGBProfile());
  // No cache: the transform is shared by the threads converting bands of rows.
  const Transform transform{cmsCreateTransform(source.handle, TYPE_BGR_8, srgb.handle, TYPE_BGR_8,
                                               INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE)};
  if (transform.handle == nullptr) {
    picture.notice = kBrokenProfile;
    return;
  }
  if (isIdentity(transform.handle)) return;
  Bitmap& bitmap = picture.bitmap;
  const auto width = static_cast<cmsUInt32Number>(bitmap.width());
  tbb::parallel_for(tbb::blocked_range<int>(0, bitmap.height(), 64), [&](const tbb::blocked_range<int>& rows) {
    for (int y = rows.begin(); y < rows.end(); ++y) cmsDoTransform(transform.handle, bitmap.row(y), bitmap.row(y), width);
  });
}

Bytes srgbProfile() {
  static const Bytes profile = [] {
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsUInt32Number size = 0;
    Bytes bytes;
    if (srgb.handle != nullptr && cmsSaveProfileToMem(srgb.handle, nullptr, &size) && size > 0) {
      bytes.resize(size);
      if (!cmsSaveProfileToMem(srgb.handle, bytes.data(), &size)) bytes.clear();
    }
    return bytes;
  }();
  return profile;
}

}  // namespace virmeya::codecs
