// SDL keys to Windows virtual-key codes.
#include "sdl_keys.h"

#include <gtest/gtest.h>

namespace {

// Checks VirtualKeyFromSdl in two ways. A table pairs SDL keycodes with the exact code each must
// give, and every pair runs as its own test, while a sweep over keycodes and scancodes checks only
// that results stay within 0 to 255. Keys with no Windows code give 0, which the sweep accepts.
struct KeyCase {
    SDL_Keycode key;
    int virtualKey;
};

class KeyTranslation : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, GivesTheWindowsCode)
{
    EXPECT_EQ(VirtualKeyFromSdl(GetParam().key), GetParam().virtualKey);
}

// Both ends of each run of function keys are listed because SDL's codes jump between F12 and F13,
// while the Windows codes run on: F13 is 0x70 + 12 = 0x7C and F24 is 0x70 + 23 = 0x87.
INSTANTIATE_TEST_SUITE_P(
    CommonKeys, KeyTranslation,
    testing::Values(KeyCase{SDLK_ESCAPE, 0x1B}, KeyCase{SDLK_UP, 0x26}, KeyCase{SDLK_DOWN, 0x28},
                    KeyCase{SDLK_LEFT, 0x25}, KeyCase{SDLK_RIGHT, 0x27}, KeyCase{SDLK_a, 'A'},
                    KeyCase{SDLK_z, 'Z'}, KeyCase{SDLK_0, '0'}, KeyCase{SDLK_9, '9'},
                    KeyCase{SDLK_F1, 0x70}, KeyCase{SDLK_F4, 0x73}, KeyCase{SDLK_F12, 0x7B},
                    KeyCase{SDLK_F13, 0x7C}, KeyCase{SDLK_F24, 0x87}, KeyCase{SDLK_RETURN, 0x0D},
                    KeyCase{SDLK_KP_ENTER, 0x0D}, KeyCase{SDLK_SPACE, 0x20},
                    KeyCase{SDLK_BACKSPACE, 0x08}, KeyCase{SDLK_TAB, 0x09},
                    KeyCase{SDLK_LSHIFT, 0x10}, KeyCase{SDLK_RSHIFT, 0x10},
                    KeyCase{SDLK_LCTRL, 0x11}, KeyCase{SDLK_RALT, 0x12},
                    KeyCase{SDLK_HOME, 0x24}, KeyCase{SDLK_END, 0x23}, KeyCase{SDLK_PAGEUP, 0x21},
                    KeyCase{SDLK_PAGEDOWN, 0x22}, KeyCase{SDLK_INSERT, 0x2D},
                    KeyCase{SDLK_DELETE, 0x2E}, KeyCase{SDLK_PAUSE, 0x13},
                    KeyCase{SDLK_PRINTSCREEN, 0x2C}, KeyCase{SDLK_KP_0, 0x60},
                    KeyCase{SDLK_KP_9, 0x69}, KeyCase{SDLK_KP_PLUS, 0x6B},
                    KeyCase{SDLK_KP_DIVIDE, 0x6F}, KeyCase{SDLK_SEMICOLON, 0xBA},
                    KeyCase{SDLK_MINUS, 0xBD}, KeyCase{SDLK_QUOTE, 0xDE},
                    // Keys without a code are not delivered.
                    KeyCase{SDLK_UNKNOWN, 0}, KeyCase{SDLK_AUDIOPLAY, 0},
                    KeyCase{SDLK_BRIGHTNESSUP, 0}));

TEST(KeyTranslation, EveryCodeFitsTheKeyTable)
{
    // The show indexes a 256-entry table with the code; SDL's keycodes go far beyond.
    for (SDL_Keycode key = 0; key < 0x400; ++key) {
        const int virtualKey = VirtualKeyFromSdl(key);
        EXPECT_GE(virtualKey, 0);
        EXPECT_LT(virtualKey, 256);
    }
    // Keys without a character have bit 30 set in their keycode, so the loop above cannot reach
    // them: F1 is scancode 58, keycode 0x4000003A.
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const int virtualKey = VirtualKeyFromSdl(SDL_SCANCODE_TO_KEYCODE(scancode));
        EXPECT_GE(virtualKey, 0);
        EXPECT_LT(virtualKey, 256);
    }
}

} // namespace
