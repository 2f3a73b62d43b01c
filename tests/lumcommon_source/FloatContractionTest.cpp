// The build never fuses a multiply and an add into one rounding: code compiled for processors
// with fused multiply-add instructions rounds a * b before the add, as processors without them
// do, so results (and exported files) are the same on both.
#include <gtest/gtest.h>

namespace {

// Compiled for processors with fused multiply-add; contraction would fuse the expression.
__attribute__((target("fma"), noinline)) float MultiplyAdd(float a, float b, float c)
{
    return a * b + c;
}

}  // namespace

TEST(FloatContractionTest, MultiplyThenAddRoundsTwice)
{
    if (!__builtin_cpu_supports("fma"))
        GTEST_SKIP() << "the processor has no fused multiply-add";
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24: rounded it is 1 + 2^-11, so the sum is 0; fused, 2^-24.
    volatile float a = 1.0f + 0x1p-12f;
    volatile float c = -(1.0f + 0x1p-11f);
    EXPECT_EQ(MultiplyAdd(a, a, c), 0.0f);
}
