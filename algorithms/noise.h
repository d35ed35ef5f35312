// Grey and coloured noise: every pixel, in row order, moved by offsets drawn from the effects'
// generator. The draws follow the pixels one by one, so a seed gives the same grain however many
// threads share the picture (each band starts from the state the rows above it leave).
#pragma once

#include <cstdint>

#include "algorithms/random.h"
#include "imaging/bitmap.h"
#include "imaging/parallel.h"
#include "imaging/pixel.h"  // ClampByte

namespace virmeya {

// One draw per pixel, the same offset in all three channels: Random(level) + level div 2 when
// brightening (the picture only gets lighter), Random(level) − level div 2 otherwise (centred on 0).
// `random` ends where the last pixel left it. `rowsDone` counts the rows as they are finished.
void AddMonoNoise(Bitmap& bitmap, std::uint32_t level, bool brighten, Random& random, const RowsDone& rowsDone = {});

// Three draws per pixel, for blue, green and red in that order: Random(level) − level div 2 each.
void AddColourNoise(Bitmap& bitmap, std::uint32_t level, Random& random, const RowsDone& rowsDone = {});

}  // namespace virmeya
