// The hand-vectorised row kernels, each written once with Highway and compiled for every vector
// target (SSE4, AVX2, AVX-512, AVX-512 with byte permutes; NEON on ARM); the best one the processor
// runs is picked when a kernel is first called. Every kernel has a portable loop beside its caller
// that gives the same bytes: that loop is the reference, and it runs when vectorKernels() is false.
//
// A kernel is added here only when a benchmark shows its portable loop missing its goal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace virmeya::simd {

// --- Which code runs ----------------------------------------------------------------------------

// True when the callers should use the kernels below rather than their portable loops: the
// processor has a vector target, and neither VIRMEYA_SIMD=0 in the environment nor
// forcePortableKernels(true) switched them off. VIRMEYA_SIMD=avx2 (or sse4, avx3) goes no higher
// than that target, as on a processor without the better ones.
bool vectorKernels() noexcept;
// Tests compare both paths on the same machine: true keeps the portable loops, false lifts it.
void forcePortableKernels(bool portable) noexcept;

// The vector targets this machine runs (Highway's target bits), best first; empty without any.
std::vector<std::int64_t> vectorTargets();
// Runs the kernels for `target` only (one of vectorTargets()); 0 returns to the best one.
void restrictToTarget(std::int64_t target);
// "AVX2", "AVX3_DL" …, for messages.
std::string targetName(std::int64_t target);

// --- Kernels ------------------------------------------------------------------------------------

// bytes[i] = table[bytes[i]] for a run of bytes (a 256-entry table); the plain loop when
// vectorKernels() is false.
void lookUpBytes(std::uint8_t* bytes, std::size_t count, const std::uint8_t* table) noexcept;

// The rows below are `width` blue-green-red pixels changed in place.

// Hue rotation by the angle whose sine and cosine are given (single precision, as computed by the
// caller).
void tintRow(std::uint8_t* row, int width, float sine, float cosine) noexcept;
// Each pixel becomes palette[(21·R + 71·G + 8·B) >> 8], a palette of 100 colours given as its
// blue, green and red bytes.
void colorizeRow(std::uint8_t* row, int width, const std::uint8_t* blue, const std::uint8_t* green,
                 const std::uint8_t* red) noexcept;
// Saturation change by a whole amount −300 ≤ a ≤ 300.
void saturationRow(std::uint8_t* row, int width, int amount) noexcept;
// HSL variation: the hue turned by `hueShift` (a fraction of a turn, −1 … 1), saturation and
// lightness pulled by the amounts −1 … 1 (imaging/ops/colour_adjust.cpp).
void hslRow(std::uint8_t* row, int width, float hueShift, double saturation, double lightness) noexcept;

// The pixels of a block of `columns` × `rows` blue-green-red pixels moved across its diagonal:
// pixel i of source row j becomes pixel j of target row i. Rows lie `sourceStride` and
// `targetStride` bytes apart, either sign (a negative one walks upward, which makes the move a
// quarter turn). Only whole blocks of 4 × 4 are moved; a row of four may be read up to 4 bytes
// past its end, never at or past `sourceEnd`.
void transposePixels(const std::uint8_t* source, std::ptrdiff_t sourceStride, std::uint8_t* target,
                     std::ptrdiff_t targetStride, int columns, int rows, const std::uint8_t* sourceEnd) noexcept;

// The bilinear stretch of an overlay and the tints by it. Arrays marked "padded" run whole vectors
// and may be read or written up to kPadding elements past their end.
inline constexpr std::size_t kPadding = 64;

// packed[x] = blue | green << 8 | red << 16 of pixel x of a row; packed padded.
void packPixels(std::uint32_t* packed, const std::uint8_t* row, int width) noexcept;
// out[3x + c] = a · 256 + (b − a) · weight[x] of channel c of the pixels a = packed[first[x]] and
// b = packed[first[x] + 1] (blue | green << 8 | red << 16); all padded (padding entries of first
// and weight 0).
void stretchGather(std::uint16_t* out, const std::uint32_t* packed, const std::int32_t* first, const std::int32_t* weight,
                   int width) noexcept;
// The vertical blend of two stretched rows into bytes: out[i] = (⌊upper[i] · wu / 2^16⌋ +
// ⌊lower[i] · wl / 2^16⌋ + 128) >> 8, or (upper[i] + 128) >> 8 without a lower row; all padded.
void blendOverlayRows(std::uint8_t* out, const std::uint16_t* upper, const std::uint16_t* lower,
                      std::uint16_t upperWeight, std::uint16_t lowerWeight, std::size_t count) noexcept;
// The brightness tint with a factor of k per cent, 0 ≤ k ≤ kMaxTintFactor: each channel c of a
// pixel becomes round-half-even(ov · S · k / 60000), clamped, S the pixel's B + G + R and ov the same
// channel of the overlay row that blendOverlayRows gives from the same (padded) rows and weights.
inline constexpr int kMaxTintFactor = 200;
void brightnessTintRow(std::uint8_t* row, const std::uint16_t* upper, const std::uint16_t* lower,
                       std::uint16_t upperWeight, std::uint16_t lowerWeight, int width, int factorPercent = 100) noexcept;
// The offset tint over a run of channel bytes: byte + sizes[ov] where ov ≥ threshold (ov < threshold
// when falling), byte − sizes[ov] elsewhere, clamped to 0 … 255; ov the overlay value that
// blendOverlayRows gives from the same (padded) rows and weights.
void offsetTintRow(std::uint8_t* bytes, const std::uint16_t* upper, const std::uint16_t* lower,
                   std::uint16_t upperWeight, std::uint16_t lowerWeight, std::size_t count, const std::uint8_t* sizes,
                   std::uint8_t threshold, bool falling) noexcept;

}  // namespace virmeya::simd
