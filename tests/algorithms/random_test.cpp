// The generator's own arithmetic: s ← s · 134775813 + 1 (mod 2^32), Random(n) = ⌊s · n / 2^32⌋.
#include <gtest/gtest.h>

#include "algorithms/random.h"

namespace virmeya {
namespace {

TEST(Random, StepsTheStateAndScalesItsHighPart) {
  Random random(0);
  // From 0 the state becomes 1, then 134775814.
  EXPECT_EQ(random(100), 0u);
  // The state is stepped before it is scaled: the first draw already sees state 1, and 1 · 100 /
  // 2^32 rounds down to 0.
  EXPECT_EQ(random.state(), 1u);
  EXPECT_EQ(random(1000), static_cast<std::uint32_t>(134775814ull * 1000 >> 32));  // 31
  EXPECT_EQ(random.state(), 134775814u);
  // The multiplication wraps at 2^32.
  Random wrapping(0xFFFFFFFFu);
  wrapping(2);
  EXPECT_EQ(wrapping.state(), static_cast<std::uint32_t>(0xFFFFFFFFull * 134775813ull + 1));
}

TEST(Random, ValuesStayBelowTheirBoundAndZeroBoundGivesZero) {
  Random random(12345);
  // Even the largest state, 2^32 − 1, gives ⌊(2^32 − 1) · 7 / 2^32⌋ = 6, so 7 is never reached.
  for (int i = 0; i < 10000; ++i) ASSERT_LT(random(7), 7u);
  // With bound 0 the product is 0, and with bound 1 it stays below 2^32, so both draws give 0.
  EXPECT_EQ(random(0), 0u);
  EXPECT_EQ(random(1), 0u);
}

TEST(Random, AGivenSeedIsReducedModulo2To32AndRepeats) {
  // 2^32 | 5 reduced modulo 2^32 leaves 5, so both generators follow the same sequence.
  Random a = Random::seededOrFromClock(std::uint64_t{1} << 32 | 5);
  Random b(5);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a(256), b(256));
}

TEST(Random, SkippingLandsWhereDrawingOneByOneWould) {
  for (const std::uint64_t steps : {0ull, 1ull, 2ull, 7ull, 1000ull, 123457ull}) {
    Random drawn(987654321u);
    for (std::uint64_t i = 0; i < steps; ++i) drawn(2);
    Random skipped(987654321u);
    // Zero steps is among the cases and must leave the state as seeded.
    skipped.skip(steps);
    EXPECT_EQ(skipped.state(), drawn.state()) << steps << " steps";
  }
}

}  // namespace
}  // namespace virmeya
