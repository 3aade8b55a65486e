// The shared random generator as the tests model it, independent of the show's code:
// state x 214013 + 2531011 (mod 2^32), each draw returning bits 16 to 30.
#pragma once

#include <cstdint>

uint32_t NextRandomState(uint32_t state);
// The generator's next state.
int RandomValueOf(uint32_t state);
// The value a draw returns when it leaves the generator in this state (0 to 32767).
int CountDraws(uint32_t fromState, uint32_t toState, int limit = 1000000);
// How many draws lead from one state to the other; -1 when not within limit draws.
int DrawRandom(uint32_t* state);
// One draw: advances *state and returns the value the draw gives.
uint32_t StateAfterDraws(uint32_t state, int draws);
// The generator's state after this many draws.
