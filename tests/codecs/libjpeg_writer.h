// JPEG files written by libjpeg itself, for tests that read what other programs write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace virmeya::testing {

// Encodes `components`-channel rows (as libjpeg takes them, sample(x, y, channel)) at quality 95.
// `tweak` changes the settings before the compression starts; `afterStart` writes markers (a colour
// profile) once it has.
inline std::vector<std::uint8_t> libjpegEncode(int w, int h, int components, J_COLOR_SPACE inSpace,
                                               const std::function<std::uint8_t(int, int, int)>& sample,
                                               const std::function<void(jpeg_compress_struct&)>& tweak = {},
                                               const std::function<void(jpeg_compress_struct&)>& afterStart = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = inSpace;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (tweak) tweak(c);
  jpeg_start_compress(&c, TRUE);
  if (afterStart) afterStart(c);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * components);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int k = 0; k < components; ++k) row[static_cast<std::size_t>(x) * components + k] = sample(x, y, k);
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace virmeya::testing
