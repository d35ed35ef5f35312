// A libFuzzer target for one picture reader, chosen when it is built (VIRMEYA_FUZZ_DECODE and
// VIRMEYA_FUZZ_PROBE name the reader's entry points; without them every format goes through
// decodePicture). Besides the sanitizers' memory errors it stops at what the readers promise: only
// ImagingError comes out, its message says in words what is wrong (no library text), an incomplete
// picture says why, and the probe agrees with the decoder on the size.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "imaging/codecs/codec_internal.h"
#include "imaging/errors.h"

namespace {

using namespace virmeya;

[[noreturn]] void broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// Words in Latin letters a message may hold: names of formats and methods (JPEG, RLE, WebP), never
// a library's sentences.
bool allowedWord(std::string_view word) {
  if (word == "WebP") return true;
  for (const char c : word) {
    if (!std::isupper(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void checkMessage(const std::string& message) {
  std::size_t i = 0;
  while (i < message.size()) {
    if (!std::isalpha(static_cast<unsigned char>(message[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < message.size() && std::isalpha(static_cast<unsigned char>(message[end]))) ++end;
    const std::string_view word(message.data() + i, end - i);
    if (word.size() > 1 && !allowedWord(word)) broken("library text in a message", message);
    i = end;
  }
}

}  // namespace

// Pictures of at most 4 megapixels: a reader may take the picture's own size and a little more, so
// anything near the fuzzer's memory limit is then a reader taking far more than the picture.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("VIRMEYA_MAX_MEGAPIXELS", "4", 0);
  ::setenv("VIRMEYA_MAX_SIDE", "8192", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodedPicture picture;
  bool decoded = false;
  try {
#ifdef VIRMEYA_FUZZ_DECODE
    codecs::VIRMEYA_FUZZ_DECODE(data, size, picture);
#else
    decodePicture(data, size, picture);
#endif
    decoded = true;
  } catch (const ImagingError& e) {
    checkMessage(e.what());
  }
  if (decoded && picture.incomplete && picture.warning.empty()) broken("incomplete without a reason", "");
#ifdef VIRMEYA_FUZZ_PROBE
  try {
    const PictureInfo info = codecs::VIRMEYA_FUZZ_PROBE(data, size);
    if (decoded) {
      const bool turned = picture.orientation >= 5;
      const int width = turned ? info.height : info.width, height = turned ? info.width : info.height;
      if (width != picture.bitmap.width() || height != picture.bitmap.height()) {
        broken("the probe and the decoder disagree on the size",
               std::to_string(width) + " × " + std::to_string(height) + " against " +
                   std::to_string(picture.bitmap.width()) + " × " + std::to_string(picture.bitmap.height()));
      }
    }
  } catch (const ImagingError& e) {
    checkMessage(e.what());
    if (decoded) broken("the probe refuses what the decoder reads", e.what());
  }
#endif
  return 0;
}
