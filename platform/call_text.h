// The windowing calls of start-up and shutdown written as one line each, with every
// member of the records they pass and handles named in the order they appear
// ("window1", "dc1", "context1"), so that two runs (or two systems) compare line by line.
// Header-only: it is compiled against whichever windowing header the program uses, and
// is included after it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace call_text {

struct Flag {
    uint32_t bit;
    const char* name;
};

// The set bits by name, any others in hex; "0" when none are set.
inline std::string Flags(uint32_t value, const std::vector<Flag>& names)
{
    std::string text;
    for (const Flag& flag : names) {
        if (flag.bit != 0 && (value & flag.bit) == flag.bit) {
            text += (text.empty() ? "" : "|") + std::string(flag.name);
            value &= ~flag.bit;
        }
    }
    if (value != 0 || text.empty()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, value == 0 ? "0" : "0x%x", static_cast<unsigned>(value));
        text += (text.empty() ? "" : "|") + std::string(hex);
    }
    return text;
}

inline std::string Quoted(const char* text)
{
    return text ? "\"" + std::string(text) + "\"" : "NULL";
}

inline std::string Bool(int value)
{
    return value ? "TRUE" : "FALSE";
}

// Names handles by kind in order of appearance: "window1", "dc1", ...; NULL as "NULL".
class Names {
public:
    std::string Of(const char* kind, const void* handle)
    {
        if (!handle)
            return "NULL";
        const auto key = std::make_pair(std::string(kind), handle);
        const auto found = names.find(key);
        if (found != names.end())
            return found->second;
        const std::string name = kind + std::to_string(++counts[kind]);
        names[key] = name;
        return name;
    }
    void Clear()
    {
        names.clear();
        counts.clear();
    }

private:
    std::map<std::pair<std::string, const void*>, std::string> names;
    std::map<std::string, int> counts;
};

template <typename Descriptor>
std::string PixelFormatText(const Descriptor* f)
{
    if (!f)
        return "NULL";
    const auto n = [](unsigned value) { return std::to_string(value); };
    std::string size = f->nSize == sizeof(Descriptor) ? "sizeof" : n(f->nSize);
    return "{nSize=" + size + ", nVersion=" + n(f->nVersion) + ", dwFlags=" +
           Flags(f->dwFlags, {{PFD_DOUBLEBUFFER, "PFD_DOUBLEBUFFER"},
                              {PFD_DRAW_TO_WINDOW, "PFD_DRAW_TO_WINDOW"},
                              {PFD_SUPPORT_OPENGL, "PFD_SUPPORT_OPENGL"}}) +
           ", iPixelType=" + (f->iPixelType == PFD_TYPE_RGBA ? std::string("PFD_TYPE_RGBA") : n(f->iPixelType)) +
           ", cColorBits=" + n(f->cColorBits) + ", cRedBits=" + n(f->cRedBits) + ", cRedShift=" + n(f->cRedShift) +
           ", cGreenBits=" + n(f->cGreenBits) + ", cGreenShift=" + n(f->cGreenShift) + ", cBlueBits=" +
           n(f->cBlueBits) + ", cBlueShift=" + n(f->cBlueShift) + ", cAlphaBits=" + n(f->cAlphaBits) +
           ", cAlphaShift=" + n(f->cAlphaShift) + ", cAccumBits=" + n(f->cAccumBits) + ", cAccumRedBits=" +
           n(f->cAccumRedBits) + ", cAccumGreenBits=" + n(f->cAccumGreenBits) + ", cAccumBlueBits=" +
           n(f->cAccumBlueBits) + ", cAccumAlphaBits=" + n(f->cAccumAlphaBits) + ", cDepthBits=" + n(f->cDepthBits) +
           ", cStencilBits=" + n(f->cStencilBits) + ", cAuxBuffers=" + n(f->cAuxBuffers) + ", iLayerType=" +
           (f->iLayerType == PFD_MAIN_PLANE ? std::string("PFD_MAIN_PLANE") : n(f->iLayerType)) +
           ", bReserved=" + n(f->bReserved) + ", dwLayerMask=" + n(f->dwLayerMask) + ", dwVisibleMask=" +
           n(f->dwVisibleMask) + ", dwDamageMask=" + n(f->dwDamageMask) + "}";
}

// Every member the show may set, by name; any other byte of the record that is not
// zero is named by its offset, so a record with more members than these (the system's
// own) is held whole as well.
template <typename Mode>
std::string DisplayModeText(const Mode* mode)
{
    if (!mode)
        return "NULL";
    const auto n = [](unsigned long value) { return std::to_string(value); };
    Mode rest;
    std::memcpy(&rest, mode, sizeof rest);
    const std::string deviceName(reinterpret_cast<const char*>(mode->dmDeviceName),
                                 strnlen(reinterpret_cast<const char*>(mode->dmDeviceName), sizeof mode->dmDeviceName));
    std::memset(rest.dmDeviceName, 0, sizeof rest.dmDeviceName);
    rest.dmSpecVersion = rest.dmDriverVersion = rest.dmSize = rest.dmDriverExtra = 0;
    rest.dmFields = rest.dmBitsPerPel = rest.dmPelsWidth = rest.dmPelsHeight = 0;
    rest.dmDisplayFlags = rest.dmDisplayFrequency = 0;
    std::string others;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rest);
    for (size_t i = 0; i < sizeof rest; ++i) {
        if (bytes[i] != 0)
            others += ", byte " + n(i) + "=" + n(bytes[i]);
    }
    const std::string size = mode->dmSize == sizeof(Mode) ? "sizeof" : n(mode->dmSize);
    return "{dmDeviceName=\"" + deviceName + "\", dmSpecVersion=" + n(mode->dmSpecVersion) + ", dmDriverVersion=" +
           n(mode->dmDriverVersion) + ", dmSize=" + size + ", dmDriverExtra=" + n(mode->dmDriverExtra) +
           ", dmFields=" +
           Flags(mode->dmFields, {{DM_BITSPERPEL, "DM_BITSPERPEL"},
                                  {DM_PELSWIDTH, "DM_PELSWIDTH"},
                                  {DM_PELSHEIGHT, "DM_PELSHEIGHT"},
                                  {DM_DISPLAYFREQUENCY, "DM_DISPLAYFREQUENCY"}}) +
           ", dmBitsPerPel=" + n(mode->dmBitsPerPel) + ", dmPelsWidth=" + n(mode->dmPelsWidth) +
           ", dmPelsHeight=" + n(mode->dmPelsHeight) + ", dmDisplayFlags=" + n(mode->dmDisplayFlags) +
           ", dmDisplayFrequency=" + n(mode->dmDisplayFrequency) + others + "}";
}

inline std::string DisplayFlagsText(uint32_t flags)
{
    return Flags(flags, {{CDS_FULLSCREEN, "CDS_FULLSCREEN"}});
}

inline std::string ClassStyleText(uint32_t style)
{
    return Flags(style, {{CS_VREDRAW, "CS_VREDRAW"}, {CS_HREDRAW, "CS_HREDRAW"}, {CS_OWNDC, "CS_OWNDC"}});
}

inline std::string WindowStyleText(uint32_t style)
{
    return Flags(style, {{WS_POPUP, "WS_POPUP"},
                         {WS_VISIBLE, "WS_VISIBLE"},
                         {WS_CLIPSIBLINGS, "WS_CLIPSIBLINGS"},
                         {WS_CLIPCHILDREN, "WS_CLIPCHILDREN"}});
}

inline std::string BoxTypeText(uint32_t type)
{
    return type == MB_OK ? "MB_OK" : Flags(type, {{MB_ICONERROR, "MB_ICONERROR"}});
}

inline std::string ShowCommandText(int command)
{
    return command == SW_SHOW ? "SW_SHOW" : command == SW_HIDE ? "SW_HIDE" : std::to_string(command);
}

inline std::string MessageText(unsigned message)
{
    return message == WM_CLOSE ? "WM_CLOSE" : message == WM_DESTROY ? "WM_DESTROY" : Flags(message, {});
}

// The cursor name the show asks for: IDC_ARROW, or the text.
inline std::string CursorNameText(const char* name)
{
    if (name == IDC_ARROW)
        return "IDC_ARROW";
    if (reinterpret_cast<uintptr_t>(name) < 0x10000)
        return "resource " + std::to_string(reinterpret_cast<uintptr_t>(name));
    return Quoted(name);
}

// The lines of one run: a call's line is placed when it is entered, so calls made inside
// it (the window procedure's, inside window creation) follow it; its result is added
// when it returns.
struct Lines {
    Names names;
    std::vector<std::string> lines;

    size_t Begin(const std::string& call)
    {
        lines.push_back(call);
        return lines.size() - 1;
    }
    void Result(size_t line, const std::string& result) { lines[line] += " -> " + result; }
    void Clear()
    {
        names.Clear();
        lines.clear();
    }
};

} // namespace call_text
