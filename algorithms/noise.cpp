// The two noise routines. Both split the rows over the executor; a band's first state comes from
// jumping the generator over the draws of the rows above it. Within a row the draws come from
// sixteen interleaved lanes, each stepping sixteen states at once, so the multiplications run in
// vector lanes and give the very sequence of the one generator.
#include "algorithms/noise.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/ops/op_support.h"
#include "imaging/parallel.h"

namespace virmeya {

namespace {

constexpr int kLanes = 16;

// Levels up to 2^20 keep every offset and sum within an int; larger ones go the wide way.
constexpr std::uint32_t kNarrowLevel = 1u << 20;

// Writes Random(level) + shift for `count` draws following `state` into out, in draw order
// (level ≤ kNarrowLevel).
VIRMEYA_VECTOR_CLONES
void drawOffsets(std::uint32_t state, std::uint32_t level, std::int32_t shift, int count, std::int32_t* __restrict out) {
  // Lane k holds the state after k + 1 draws; one step of every lane is sixteen draws.
  static const std::uint32_t increment = Random::stateAfter(0, kLanes);
  static const std::uint32_t multiplier = Random::stateAfter(1, kLanes) - increment;
  using U32 = std::uint32_t __attribute__((vector_size(4 * kLanes)));
  using I32 = std::int32_t __attribute__((vector_size(4 * kLanes)));
  using U64 = std::uint64_t __attribute__((vector_size(8 * kLanes)));
  U32 lanes;
  for (int k = 0; k < kLanes; ++k) {
    state = state * 134775813u + 1u;
    lanes[k] = state;
  }
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    const U64 scaled = __builtin_convertvector(lanes, U64) * static_cast<std::uint64_t>(level);
    const I32 n = __builtin_convertvector(scaled >> 32, I32) + shift;
    std::memcpy(out + i, &n, sizeof n);
    lanes = lanes * multiplier + increment;
  }
  for (int k = 0; i + k < count; ++k) {
    out[i + k] = static_cast<std::int32_t>((static_cast<std::uint64_t>(lanes[k]) * level) >> 32) + shift;
  }
}

// The same for any level, one draw after the other, each offset held within ±512 (which clamps a
// channel exactly as the offset itself would).
void drawOffsetsWide(std::uint32_t state, std::uint32_t level, std::int64_t shift, int count, std::int32_t* out) {
  Random random(state);
  for (int i = 0; i < count; ++i) {
    out[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{random(level)} + shift, -512, 512));
  }
}

VIRMEYA_VECTOR_CLONES
void addGrey(std::uint8_t* __restrict p, const std::int32_t* __restrict offsets, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    const std::int32_t n = offsets[x];
    p[3 * x] = static_cast<std::uint8_t>(std::clamp(p[3 * x] + n, 0, 255));
    p[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(p[3 * x + 1] + n, 0, 255));
    p[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(p[3 * x + 2] + n, 0, 255));
  }
}

VIRMEYA_VECTOR_CLONES
void addEach(std::uint8_t* __restrict p, const std::int32_t* __restrict offsets, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(std::clamp(p[i] + offsets[i], 0, 255));
}

// Runs every row with its offsets (drawsPerRow values in draw order), the generator as the one
// sequential run would have it at the row's start.
template <class Row>
void noiseRows(Bitmap& bitmap, std::uint32_t level, std::int64_t shift, int drawsPerRow, Random& random,
               const RowsDone& rowsDone, Row row) {
  const std::uint32_t start = random.state();
  const auto perRow = static_cast<std::uint64_t>(drawsPerRow);
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    std::vector<std::int32_t> offsets(static_cast<std::size_t>(drawsPerRow));
    std::uint32_t state = Random::stateAfter(start, perRow * static_cast<std::uint64_t>(y0));
    for (int y = y0; y < y1; ++y) {
      if (level <= kNarrowLevel) {
        drawOffsets(state, level, static_cast<std::int32_t>(shift), drawsPerRow, offsets.data());
      } else {
        drawOffsetsWide(state, level, shift, drawsPerRow, offsets.data());
      }
      row(bitmap.row(y), offsets.data());
      state = Random::stateAfter(state, perRow);
      if (rowsDone) rowsDone(1);
    }
  });
  random.skip(perRow * static_cast<std::uint64_t>(bitmap.height()));
}

}  // namespace

void AddMonoNoise(Bitmap& bitmap, std::uint32_t level, bool brighten, Random& random, const RowsDone& rowsDone) {
  const int w = bitmap.width();
  const std::int64_t half = level / 2;
  noiseRows(bitmap, level, brighten ? half : -half, w, random, rowsDone,
            [w](std::uint8_t* p, const std::int32_t* offsets) { addGrey(p, offsets, w); });
}

void AddColourNoise(Bitmap& bitmap, std::uint32_t level, Random& random, const RowsDone& rowsDone) {
  const int bytes = 3 * bitmap.width();
  noiseRows(bitmap, level, -static_cast<std::int64_t>(level / 2), bytes, random, rowsDone,
            [bytes](std::uint8_t* p, const std::int32_t* offsets) { addEach(p, offsets, bytes); });
}

}  // namespace virmeya
