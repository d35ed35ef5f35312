// The separable convolution behind the Gaussian blur, for any number of interleaved channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/parallel.h"

namespace virmeya::ops {

// Convolves a plane of width × height pixels of `channels` interleaved bytes with the symmetric
// 65536-normalised kernel `weights` (an odd number of taps, at most 201, as gaussianWeights makes),
// horizontally then vertically; edges repeat. A band works through its rows a strip of columns at a
// time, so `rowsDone` hears of each band's rows in shares as its strips finish.
void blurPlane(std::uint8_t* data, std::ptrdiff_t stride, int width, int height, int channels,
               const std::vector<int>& weights, const RowsDone& rowsDone = {});

}  // namespace virmeya::ops
