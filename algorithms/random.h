// The one random generator of the effects: a 32-bit linear congruential state, stepped once per draw.
// Routines take it by reference and draw in a fixed order, so a seed gives the same picture on every
// machine and with any number of threads; without a seed the caller starts it from the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace virmeya {

class Random {
 public:
  explicit Random(std::uint32_t seed) noexcept : state_(seed) {}

  // A seed given by the user (command line, macro) reduced to the state's 32 bits, else the clock.
  static Random seededOrFromClock(std::optional<std::uint64_t> seed) noexcept {
    if (seed) return Random(static_cast<std::uint32_t>(*seed));
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return Random(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
  }

  // A value in 0 … n − 1 (0 when n is 0): the high part of state × n.
  std::uint32_t operator()(std::uint32_t n) noexcept {
    state_ = state_ * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * n) >> 32);
  }

  std::uint32_t state() const noexcept { return state_; }

  // The state `steps` draws after `state`, in as many squarings as steps has bits: bands of a
  // picture start where the one sequential run would be, so the bands can run at once.
  static std::uint32_t stateAfter(std::uint32_t state, std::uint64_t steps) noexcept {
    std::uint32_t multiplier = 1, increment = 0;          // the composed step so far
    std::uint32_t stepMultiplier = 134775813u, stepIncrement = 1u;  // 2^i single steps
    for (; steps != 0; steps >>= 1) {
      if (steps & 1u) {
        multiplier *= stepMultiplier;
        increment = increment * stepMultiplier + stepIncrement;
      }
      stepIncrement = (stepMultiplier + 1u) * stepIncrement;
      stepMultiplier *= stepMultiplier;
    }
    return multiplier * state + increment;
  }
  // As if `steps` values had been drawn.
  void skip(std::uint64_t steps) noexcept { state_ = stateAfter(state_, steps); }

 private:
  std::uint32_t state_;
};

}  // namespace virmeya
