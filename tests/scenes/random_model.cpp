// The tests' model of the shared random generator.
#include "random_model.h"

// Steps a 32-bit linear congruential generator in unsigned arithmetic, so overflow wraps. A draw
// advances first, then reads: state 1 becomes 2745024, whose upper bits give 41.
uint32_t NextRandomState(uint32_t state)
{
    return state * 214013u + 2531011u;
}

int RandomValueOf(uint32_t state)
{
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

int CountDraws(uint32_t fromState, uint32_t toState, int limit)
{
    // Compares before stepping, so equal states give 0 and exactly limit draws still count.
    for (int draws = 0; draws <= limit; ++draws) {
        if (fromState == toState)
            return draws;
        fromState = NextRandomState(fromState);
    }
    return -1;
}

int DrawRandom(uint32_t* state)
{
    *state = NextRandomState(*state);
    return RandomValueOf(*state);
}

uint32_t StateAfterDraws(uint32_t state, int draws)
{
    for (int i = 0; i < draws; ++i)
        state = NextRandomState(state);
    return state;
}
