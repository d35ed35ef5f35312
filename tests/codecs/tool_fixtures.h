// Fixtures made at test time with Debian's own tools (heif-enc, avifenc, cwebp, exiv2, tificc): a
// picture file the way other programs write it, not the way our writer does.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/bitmap.h"

namespace virmeya::testing {

// Runs a shell command line quietly; true when it exits with 0.
inline bool run(std::string command) {
  command.append(" >/dev/null 2>&1");
  return std::system(command.c_str()) == 0;
}

// A command line of pieces, joined by appending (GCC 12 warns falsely about "literal" + std::string).
inline std::string line(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out.append(part);
  return out;
}

inline std::string quotedPath(const std::filesystem::path& path) { return line({"'", path.string(), "'"}); }

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool run(std::initializer_list<std::string_view> parts) { return run(line(parts)); }

inline bool haveTool(const char* name) { return run({"command -v ", name}); }

// Four flat quarters, red, green / blue, white (top row / bottom row): where each lands after reading
// tells the turn or mirror applied.
inline Bitmap quartersPicture(int width, int height) {
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, bottom = y >= height / 2;
      b.setPixel(x, y, !bottom ? (right ? rgb(0, 255, 0) : rgb(255, 0, 0)) : (right ? rgb(255, 255, 255) : rgb(0, 0, 255)));
    }
  }
  return b;
}

}  // namespace virmeya::testing
