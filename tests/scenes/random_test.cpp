// The show's shared random sequence: its first values and how it advances.
#include "scene_common.h"

#include <gtest/gtest.h>

TEST(SharedRandom, FirstValuesFromStateOne)
{
    g_randomState = 1;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(NextRandom(), value);
}

TEST(SharedRandom, StateWrapsModulo32BitsAndValuesStayIn15Bits)
{
    // From the largest state the product wraps: -214013 + 2531011 = 2316998 (mod 2^32).
    g_randomState = 0xFFFFFFFFu;
    EXPECT_EQ(NextRandom(), 35);
    EXPECT_EQ(g_randomState, 2316998u);
    // A state with bit 31 set still gives a value below 32768.
    g_randomState = 0x7FFFFFFFu;
    EXPECT_EQ(NextRandom(), 35); // state 0x80235AC6: the top bit is dropped from 32803
    for (int i = 0; i < 10000; ++i) {
        const int r = NextRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}
