// SDL keys to Windows virtual-key codes.
#include "sdl_keys.h"

namespace {

// A row matches one exact SDL key. Several keys may share a code, as both Shift keys give
// VK_SHIFT, so the table cannot be read backwards.
struct KeyPair {
    SDL_Keycode key;
    int virtualKey;
};

// Keys outside the letter, digit, function-key and keypad-digit runs.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},     {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},      {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_PAUSE, VK_PAUSE},        {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},      {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},       {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},            {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},          {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},        {SDLK_DOWN, VK_DOWN},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},      {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_LSHIFT, VK_SHIFT},       {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},      {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},          {SDLK_RALT, VK_MENU},
    {SDLK_LGUI, 0x5B},             {SDLK_RGUI, 0x5C}, // left and right Windows keys
    {SDLK_APPLICATION, 0x5D},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},  {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    // Punctuation, by the US layout's key positions as Windows names them.
    {SDLK_SEMICOLON, 0xBA},        {SDLK_EQUALS, 0xBB},
    {SDLK_COMMA, 0xBC},            {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},           {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},        {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC},        {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
};

// Covers keys numbered consecutively in both SDL and Windows, where the offset into the run
// carries over. No run yields 0, so 0 can mean that the key is in none.
int VirtualKeyFromRuns(SDL_Keycode key)
{
    // SDL numbers letter keys by their lower-case ASCII codes: SDLK_c is 2 past SDLK_a and gives
    // 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    // SDL leaves a gap between F12 and F13, Windows does not: SDLK_F15 gives VK_F1 + 12 + 2, which
    // is VK_F15.
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return VK_F1 + 12 + (key - SDLK_F13);
    // SDL places keypad 0 after keypad 9, Windows before keypad 1, so it cannot join the run
    // below.
    if (key == SDLK_KP_0)
        return VK_NUMPAD0;
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
    return 0;
}

} // namespace

int VirtualKeyFromSdl(SDL_Keycode key)
{
    const int fromRuns = VirtualKeyFromRuns(key);
    if (fromRuns != 0)
        return fromRuns;
    // Each key is listed once, so the order of rows does not affect the result.
    for (const KeyPair& pair : kNamedKeys) {
        if (pair.key == key)
            return pair.virtualKey;
    }
    // PostKey hands this 0 on to CorePostKey without testing it.
    return 0;
}
