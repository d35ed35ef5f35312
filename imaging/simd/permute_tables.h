// Byte-permute indices that split 64 blue-green-red pixels (192 bytes) into planes and join them
// again, for the processors with AVX-512 byte permutes (two-register permutes read 128 bytes, so
// the third input or the red plane is merged under a mask). Plain tables, shared by every target.
#pragma once

#include <cstdint>

namespace virmeya::simd::permute {

struct Tables {
  // Splitting into byte planes: plane c takes byte 3i + c of the 192 input bytes.
  alignas(64) std::uint8_t load[3][64];
  std::uint64_t loadFromThird[3];  // bytes that come from the third input vector
  // Splitting into 16-bit lanes: plane c, half h takes byte 3i + c of pixel i (32h ≤ i < 32h + 32)
  // from input vectors h and h + 1 into the low byte of its lane (the high bytes are zeroed).
  alignas(64) std::uint8_t loadWide[3][2][64];
  // Joining byte planes: output vector j takes byte m from pixel (64j + m) / 3 of plane
  // (64j + m) % 3; blue and green through one permute, red merged under the mask.
  alignas(64) std::uint8_t store[3][64];
  // The same after a per-128-bit-lane pack of two 16-bit halves, which leaves pixel i at byte
  // packedAt(i).
  alignas(64) std::uint8_t storePacked[3][64];
  std::uint64_t storeFromRed[3];  // output bytes that come from the red plane
};

constexpr int packedAt(int pixel) { return 16 * ((pixel & 31) >> 3) + (pixel & 7) + (pixel >= 32 ? 8 : 0); }

inline constexpr std::uint64_t kLowBytes = 0x5555555555555555u;

inline constexpr Tables kTables = [] {
  Tables t{};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 64; ++i) {
      const int source = 3 * i + c;
      t.load[c][i] = static_cast<std::uint8_t>(source & 127);
      if (source >= 128) t.loadFromThird[c] |= std::uint64_t{1} << i;
    }
    for (int h = 0; h < 2; ++h)
      for (int k = 0; k < 32; ++k) t.loadWide[c][h][2 * k] = static_cast<std::uint8_t>(3 * (32 * h + k) + c - 64 * h);
  }
  for (int j = 0; j < 3; ++j)
    for (int m = 0; m < 64; ++m) {
      const int position = 64 * j + m, pixel = position / 3, channel = position % 3;
      const int green = channel == 1 ? 64 : 0;
      t.store[j][m] = static_cast<std::uint8_t>((pixel & 63) | green);
      t.storePacked[j][m] = static_cast<std::uint8_t>(packedAt(pixel) | green);
      if (channel == 2) t.storeFromRed[j] |= std::uint64_t{1} << m;
    }
  return t;
}();

}  // namespace virmeya::simd::permute
