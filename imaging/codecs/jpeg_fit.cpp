// Export under a size: the highest JPEG quality whose file is at most a given number of bytes, found
// by bisection over the qualities 5..100.
#include "imaging/codecs/codecs.h"

namespace virmeya {

JpegFit fitJpegSize(std::size_t maxBytes, const std::function<std::vector<std::uint8_t>(int quality)>& encode) {
  // `good` is the best quality known to fit (4 stands for "none yet"), `bad` the lowest known not to
  // fit (101: none yet). 97 outcomes take at most seven encodes; the file's size is assumed to grow
  // with the quality, which holds for JPEG but for a byte here and there.
  int good = kJpegFitMinQuality - 1, bad = 101;
  JpegFit fit;
  std::vector<std::uint8_t> lowest;
  while (bad - good > 1) {
    const int quality = (good + bad + 1) / 2;
    std::vector<std::uint8_t> file = encode(quality);
    ++fit.encodes;
    if (file.size() <= maxBytes) {
      good = quality;
      fit.file = std::move(file);
    } else {
      bad = quality;
      if (quality == kJpegFitMinQuality) lowest = std::move(file);
    }
  }
  fit.fits = good >= kJpegFitMinQuality;
  fit.quality = fit.fits ? good : kJpegFitMinQuality;
  if (!fit.fits) fit.file = std::move(lowest);
  return fit;
}

}  // namespace virmeya
