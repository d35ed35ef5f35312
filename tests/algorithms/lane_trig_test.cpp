// The lane versions of atanf and sincosf against the C library they stand in for, bit for bit, over
// a spread of every kind of input (all of them were compared once; this keeps a sample of each
// binade, signs and special values).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "algorithms/lane_trig.h"

namespace virmeya {
namespace {

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b)); }

// Every 997th bit pattern: all exponents, both signs, infinities and NaNs among them.
constexpr std::uint64_t kStride = 997;

TEST(LaneTrig, AtanGivesTheLibrarysBitsForEveryKindOfArgument) {
  int mismatches = 0;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += kStride) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!sameBits(lane::atan(x), std::atan(x)) && ++mismatches <= 5) ADD_FAILURE() << std::hexfloat << x;
  }
  for (const float x : {0.0f, -0.0f, 0.4375f, 0.6875f, 1.1875f, 2.4375f, 0x1p-29f, 0x1p25f, -0x1p25f,
                        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    EXPECT_TRUE(sameBits(lane::atan(x), std::atan(x))) << std::hexfloat << x;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(LaneTrig, SinCosGivesTheLibrarysBitsBelow120) {
  int mismatches = 0, covered = 0;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += kStride) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!lane::sinCosCovers(x)) continue;
    ++covered;
    float s, c, sl, cl;
    lane::sinCos(x, s, c);
    ::sincosf(x, &sl, &cl);
    if ((!sameBits(s, sl) || !sameBits(c, cl)) && ++mismatches <= 5) ADD_FAILURE() << std::hexfloat << x;
  }
  EXPECT_GT(covered, 2000000);
  EXPECT_EQ(mismatches, 0);
  // The edges of the range and of the quadrants.
  EXPECT_TRUE(lane::sinCosCovers(119.99999f));
  EXPECT_FALSE(lane::sinCosCovers(120.0f));
  EXPECT_FALSE(lane::sinCosCovers(std::numeric_limits<float>::quiet_NaN()));
  for (const float x : {0.0f, -0.0f, 0x1p-12f, 0.75f, 0.7853982f, 1.5707964f, -1.5707964f, 3.1415927f, 4.712389f, -119.99999f}) {
    float s, c, sl, cl;
    lane::sinCos(x, s, c);
    ::sincosf(x, &sl, &cl);
    EXPECT_TRUE(sameBits(s, sl) && sameBits(c, cl)) << std::hexfloat << x;
  }
}

}  // namespace
}  // namespace virmeya
