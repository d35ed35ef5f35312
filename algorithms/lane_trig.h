// Single-precision atan and sine/cosine as straight-line code that loops can vectorise, giving the
// same bits as the C library's scalar atanf and sincosf that the twirl has always been computed
// with (GNU libm on x86-64 with FMA): the same range reductions and polynomials, in the same order,
// with the same fused multiply-adds. Branches became selects, so every lane runs every step and
// keeps the one its input would have taken.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace virmeya::lane {

// a where `take` holds, else b, by bit masks: the compiler keeps it a select in every lane (nested
// conditional expressions become branches it cannot vectorise).
inline float pick(bool take, float a, float b) noexcept {
  const std::uint32_t mask = 0u - static_cast<std::uint32_t>(take);
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) | (std::bit_cast<std::uint32_t>(b) & ~mask));
}
inline int pick(bool take, int a, int b) noexcept {
  const int mask = -static_cast<int>(take);
  return (a & mask) | (b & ~mask);
}
// The same for doubles, with `take` 0 or 1 as a whole number (a bool does not widen in lanes).
inline double pick(std::int64_t take, double a, double b) noexcept {
  const std::uint64_t mask = 0u - static_cast<std::uint64_t>(take);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) | (std::bit_cast<std::uint64_t>(b) & ~mask));
}

// atanf: arguments below 7/16 go straight to the odd polynomial; larger ones are moved next to
// 0.5, 1, 1.5 or infinity by one division and the table's angle is added back in two parts.
inline float atan(float x) noexcept {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t ix = bits & 0x7fffffffu;
  const float ax = std::fabs(x);
  const bool direct = ix < 0x3ee00000u;       // |x| < 0.4375
  const bool nearHalf = ix < 0x3f300000u;     // < 0.6875
  const bool nearOne = ix < 0x3f980000u;      // < 1.1875
  const bool nearOneHalf = ix < 0x401c0000u;  // < 2.4375
  const float twiceLess = (ax + ax) - 1.0f, twiceMore = ax + 2.0f;
  const float oneLess = ax - 1.0f, oneMore = ax + 1.0f;
  const float halfLess = ax - 1.5f, halfMore = ax * 1.5f + 1.0f;
  const float num = pick(direct, x, pick(nearHalf, twiceLess, pick(nearOne, oneLess, pick(nearOneHalf, halfLess, -1.0f))));
  const float den = pick(direct, 1.0f, pick(nearHalf, twiceMore, pick(nearOne, oneMore, pick(nearOneHalf, halfMore, ax))));
  const float t = num / den;  // x itself when direct (x / 1 is exact)

  const float z = t * t, w = z * z;
  float odd = 0x1.0ad3aep-6f;
  odd = odd * w + 0x1.97b4b2p-5f;
  odd = odd * w + 0x1.10d66ap-4f;
  odd = odd * w + 0x1.745cdcp-4f;
  odd = odd * w + 0x1.24924ap-3f;
  odd = odd * w + 0x1.555556p-2f;
  odd = odd * z;
  float even = -0x1.2b4442p-5f;
  even = even * w - 0x1.dde2d6p-5f;
  even = even * w - 0x1.3b0f2ap-4f;
  even = even * w - 0x1.c71c70p-4f;
  even = even * w - 0x1.99999ap-3f;
  even = even * w;
  const float p = (odd + even) * t;

  // The angles atan(0.5), atan(1), atan(1.5) and π / 2, each a high part and a low correction.
  const float hi = pick(nearHalf, 0x1.dac670p-2f, pick(nearOne, 0x1.921fb4p-1f, pick(nearOneHalf, 0x1.f730bcp-1f, 0x1.921fb4p+0f)));
  const float lo = pick(nearHalf, 0x1.586ed2p-28f, pick(nearOne, 0x1.4442d0p-25f, pick(nearOneHalf, 0x1.281f68p-25f, 0x1.4442d0p-24f)));
  const float shifted = hi - ((p - lo) - t), negated = -shifted, directResult = t - p;
  constexpr float kQuarter = 0x1.921fb4p+0f + 0x1.4442d0p-24f;
  const float doubled = x + x;
  const bool negative = (bits >> 31) != 0;
  float result = pick(direct, directResult, pick(negative, negated, shifted));
  result = pick(ix < 0x31000000u, x, result);  // |x| < 2^-29: atan x = x to the last bit
  // |x| ≥ 2^25: ±π / 2, and NaN stays NaN.
  result = pick(ix >= 0x4c000000u, pick(ix > 0x7f800000u, doubled, pick(negative, -kQuarter, kQuarter)), result);
  return result;
}

// True when sinCos below covers x: |x| < 120, where one multiply-add with π / 2 in double precision
// reduces it exactly enough. Larger arguments need the library's long reduction.
inline bool sinCosCovers(float x) noexcept { return ((std::bit_cast<std::uint32_t>(x) >> 20) & 0x7ffu) < 0x42fu; }

// sincosf for |x| < 120: quadrant n = round(x · 2 / π) by the library's shift-and-truncate, the
// remainder in double precision, then sine and cosine polynomials of it with their signs and order
// set by the quadrant, each rounded once to single precision.
inline void sinCos(float x, float& sine, float& cosine) noexcept {
  const double xd = x;
  const int n = (static_cast<int>(xd * 0x1.45f306dc9c883p+23) + 0x800000) >> 24;
  const double xr = std::fma(-static_cast<double>(n), 0x1.921fb54442d18p+0, xd);
  const std::int64_t quadrant = n;
  const double sineSign = pick(((quadrant + 1) >> 1) & 1, -1.0, 1.0);  // quadrants 1 and 2
  const double cosineSign = pick((quadrant >> 1) & 1, -1.0, 1.0);      // quadrants 2 and 3
  const double xs = xr * sineSign;
  const double x2 = xr * xr;
  const double x3 = x2 * xs, x4 = x2 * x2;
  const double x5 = x2 * x3, x6 = x2 * x4;
  const double s = std::fma(std::fma(x2, -0x1.994eb3774cf24p-13, 0x1.1107605230bc4p-7), x5,
                            std::fma(x3, -0x1.555545995a603p-3, xs));
  const double c0 = cosineSign, c1 = cosineSign * -0x1.ffffffd0c621cp-2, c2 = cosineSign * 0x1.55553e1068f19p-5;
  const double c3 = cosineSign * -0x1.6c087e89a359dp-10, c4 = cosineSign * 0x1.99343027bf8c3p-16;
  const double c = std::fma(std::fma(x2, c4, c3), x6, std::fma(x4, c2, std::fma(x2, c1, c0)));
  const std::int64_t odd = quadrant & 1;
  const bool tiny = ((std::bit_cast<std::uint32_t>(x) >> 20) & 0x7ffu) < 0x398u;  // |x| < 2^-12
  sine = pick(tiny, x, static_cast<float>(pick(odd, c, s)));
  cosine = pick(tiny, 1.0f, static_cast<float>(pick(odd, s, c)));
}

}  // namespace virmeya::lane
