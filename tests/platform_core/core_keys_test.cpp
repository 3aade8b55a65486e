// The platform core's key rules: which presses are system keys, and a key message's lParam.
#include "platform_core.h"

#include <gtest/gtest.h>

namespace {

// Tables of expected results for two stateless key rules: each row gives a key with its Alt and
// Ctrl states and the verdict expected from CoreIsSystemKey, while a separate test compares whole
// KeyMessageLParam values.
struct SystemKeyCase {
    int virtualKey;
    bool altHeld;
    bool ctrlHeld;
    bool system;
};

class SystemKeys : public testing::TestWithParam<SystemKeyCase> {};

TEST_P(SystemKeys, FollowAltAndF10)
{
    EXPECT_EQ(CoreIsSystemKey(GetParam().virtualKey, GetParam().altHeld, GetParam().ctrlHeld),
              GetParam().system);
}

// Ctrl cancels Alt, so the last row expects false with Alt down; F10 and the Alt key count with no
// modifier held.
INSTANTIATE_TEST_SUITE_P(
    Presses, SystemKeys,
    testing::Values(SystemKeyCase{VK_UP, false, false, false},
                    SystemKeyCase{VK_ESCAPE, false, false, false},
                    SystemKeyCase{VK_UP, false, true, false},
                    SystemKeyCase{VK_UP, true, false, true},        // Alt+Up is not recorded
                    SystemKeyCase{VK_F1 + 3, true, false, true},    // Alt+F4
                    SystemKeyCase{VK_MENU, false, false, true},     // Alt itself, as it goes up
                    SystemKeyCase{VK_F1 + 9, false, false, true},   // F10
                    SystemKeyCase{'Q', true, true, false}));        // AltGr

TEST(KeyMessageLParam, CarriesRepeatContextPreviousAndTransitionBits)
{
    // The low bits hold a repeat count of 1. Bit 29 is the Alt context, bit 30 the previous state,
    // bit 31 the transition.
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(true, false, false)), 0x00000001u);
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(true, true, false)), 0x40000001u);
    // A release sets bits 30 and 31 even though the second argument is false.
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(false, false, false)), 0xC0000001u);
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(true, false, true)), 0x20000001u);
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(false, false, true)), 0xE0000001u);
}

} // namespace
