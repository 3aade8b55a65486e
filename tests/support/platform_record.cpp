// The windowing-call recorder: each wrapped call is written as a line, then passed on.
#include "platform_record.h"

#include "shell.h"
#include "win32.h"

#include "call_text.h" // after the windowing header, whose names it uses

namespace {

// Gates what is kept, not what is called: the wrappers below pass their call on to the platform
// whether this is set or not. It starts false, so nothing is kept until PlatformRecordStart.
bool g_recording;
call_text::Lines g_lines;

// Wrappers build their text before Begin looks at g_recording, so handles go through this name
// table even while no line is being kept.
std::string Name(const char* kind, const void* handle)
{
    return g_lines.names.Of(kind, handle);
}

// Returns the line's index for Result to complete later, or SIZE_MAX when nothing is being kept.
// An index is needed because another wrapped call may add its own line before the platform
// function returns.
size_t Begin(const std::string& call)
{
    return g_recording ? g_lines.Begin(call) : SIZE_MAX;
}

// Checks the flag again as well as the index, since recording may have stopped while the platform
// function ran; the result is then dropped.
void Result(size_t line, const std::string& result)
{
    if (line != SIZE_MAX && g_recording)
        g_lines.Result(line, result);
}

} // namespace

void PlatformRecordStart()
{
    g_lines.Clear();
    g_recording = true;
}

// Leaves g_lines alone, so the lines can still be read after stopping.
void PlatformRecordStop()
{
    g_recording = false;
}

// Refers to the live list, not a copy: a caller that needs the lines beyond the next
// PlatformRecordStart must copy them first.
const std::vector<std::string>& PlatformRecordedCalls()
{
    return g_lines.lines;
}

// The show's calls reach these through --wrap (the mangled names of win32.h's
// declarations); __real_ is the platform's own function.
#define RECORDED(result, mangled, parameters)                                                        \
    extern "C" result __real_##mangled parameters;                                                    \
    extern "C" result __wrap_##mangled parameters

using namespace call_text;

// The mangled name encodes the parameter types, so changing a declaration in win32.h means
// changing the name here, in the call below and in the --wrap option. The symbol's own leading
// underscore follows the prefix, hence __real__Z11. The return type is not part of the name, so
// the linker will not notice if it differs.
RECORDED(HCURSOR, _Z11LoadCursorAP16VqInstanceRecordPKc, (HINSTANCE instance, LPCSTR name))
{
    const size_t line = Begin("LoadCursorA(" + Name("instance", instance) + ", " + CursorNameText(name) + ")");
    const HCURSOR cursor = __real__Z11LoadCursorAP16VqInstanceRecordPKc(instance, name);
    Result(line, Name("cursor", cursor));
    return cursor;
}

RECORDED(ATOM, _Z14RegisterClassAPK9WNDCLASSA, (const WNDCLASSA* c))
{
    // A null class is written as NULL and still passed on, so the platform decides what it
    // returns.
    std::string text = "NULL";
    if (c) {
        // The show's own procedure is written by its fixed name; another one goes through the name
        // table, not as a raw address.
        text = "{style=" + ClassStyleText(c->style) + ", lpfnWndProc=" +
               (c->lpfnWndProc == WndProc ? std::string("WndProc") : Name("procedure", reinterpret_cast<void*>(c->lpfnWndProc))) +
               ", cbClsExtra=" + std::to_string(c->cbClsExtra) + ", cbWndExtra=" + std::to_string(c->cbWndExtra) +
               ", hInstance=" + Name("instance", c->hInstance) + ", hIcon=" + Name("icon", c->hIcon) +
               ", hCursor=" + Name("cursor", c->hCursor) + ", hbrBackground=" + Name("brush", c->hbrBackground) +
               ", lpszMenuName=" + Quoted(c->lpszMenuName) + ", lpszClassName=" + Quoted(c->lpszClassName) + "}";
    }
    const size_t line = Begin("RegisterClassA(" + text + ")");
    const ATOM atom = __real__Z14RegisterClassAPK9WNDCLASSA(c);
    // The atom's number is left out, so the line tells success from failure without depending on
    // the value handed out.
    Result(line, atom ? "atom" : "0");
    return atom;
}

RECORDED(HWND, _Z15CreateWindowExAjPKcS0_jiiiiP14VqWindowRecordP12VqMenuRecordP16VqInstanceRecordPv,
         (DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
          HWND parent, HMENU menu, HINSTANCE instance, void* parameter))
{
    // Begun before the platform call, so wrapped calls made while the window is being created are
    // listed after this line.
    const size_t line = Begin("CreateWindowExA(" + Flags(exStyle, {}) + ", " + Quoted(className) + ", " +
                              Quoted(title) + ", " + WindowStyleText(style) + ", " + std::to_string(x) + ", " +
                              std::to_string(y) + ", " + std::to_string(width) + ", " + std::to_string(height) +
                              ", " + Name("window", parent) + ", " + Name("menu", menu) + ", " +
                              Name("instance", instance) + ", " + Name("parameter", parameter) + ")");
    const HWND window =
        __real__Z15CreateWindowExAjPKcS0_jiiiiP14VqWindowRecordP12VqMenuRecordP16VqInstanceRecordPv(
            exStyle, className, title, style, x, y, width, height, parent, menu, instance, parameter);
    Result(line, Name("window", window));
    return window;
}

RECORDED(HDC, _Z5GetDCP14VqWindowRecord, (HWND window))
{
    const size_t line = Begin("GetDC(" + Name("window", window) + ")");
    const HDC dc = __real__Z5GetDCP14VqWindowRecord(window);
    Result(line, Name("dc", dc));
    return dc;
}

RECORDED(int, _Z9ReleaseDCP14VqWindowRecordP21VqDeviceContextRecord, (HWND window, HDC dc))
{
    // Uses the same kind, "dc", as GetDC's result, so both look up a handle under the same key.
    // The return value is passed on but not written.
    Begin("ReleaseDC(" + Name("window", window) + ", " + Name("dc", dc) + ")");
    return __real__Z9ReleaseDCP14VqWindowRecordP21VqDeviceContextRecord(window, dc);
}

RECORDED(int, _Z17ChoosePixelFormatP21VqDeviceContextRecordPK21PIXELFORMATDESCRIPTOR,
         (HDC dc, const PIXELFORMATDESCRIPTOR* format))
{
    const size_t line = Begin("ChoosePixelFormat(" + Name("dc", dc) + ", " + PixelFormatText(format) + ")");
    const int chosen = __real__Z17ChoosePixelFormatP21VqDeviceContextRecordPK21PIXELFORMATDESCRIPTOR(dc, format);
    // The name table takes pointers, so the index is widened to pointer size and cast; it is never
    // dereferenced. Index 7 becomes pointer value 7, while 0, meaning failure, is written as "0".
    Result(line, chosen ? Name("format", reinterpret_cast<void*>(static_cast<intptr_t>(chosen))) : "0");
    return chosen;
}

RECORDED(BOOL, _Z14SetPixelFormatP21VqDeviceContextRecordiPK21PIXELFORMATDESCRIPTOR,
         (HDC dc, int index, const PIXELFORMATDESCRIPTOR* format))
{
    // Makes the same cast as ChoosePixelFormat, so index 7 is looked up here under the key its
    // result used.
    Begin("SetPixelFormat(" + Name("dc", dc) + ", " +
          Name("format", reinterpret_cast<void*>(static_cast<intptr_t>(index))) + ", " + PixelFormatText(format) +
          ")");
    return __real__Z14SetPixelFormatP21VqDeviceContextRecordiPK21PIXELFORMATDESCRIPTOR(dc, index, format);
}

RECORDED(HGLRC, _Z16wglCreateContextP21VqDeviceContextRecord, (HDC dc))
{
    const size_t line = Begin("wglCreateContext(" + Name("dc", dc) + ")");
    const HGLRC context = __real__Z16wglCreateContextP21VqDeviceContextRecord(dc);
    Result(line, Name("context", context));
    return context;
}

RECORDED(BOOL, _Z14wglMakeCurrentP21VqDeviceContextRecordP17VqGlContextRecord, (HDC dc, HGLRC context))
{
    Begin("wglMakeCurrent(" + Name("dc", dc) + ", " + Name("context", context) + ")");
    return __real__Z14wglMakeCurrentP21VqDeviceContextRecordP17VqGlContextRecord(dc, context);
}

RECORDED(BOOL, _Z16wglDeleteContextP17VqGlContextRecord, (HGLRC context))
{
    Begin("wglDeleteContext(" + Name("context", context) + ")");
    return __real__Z16wglDeleteContextP17VqGlContextRecord(context);
}

RECORDED(int, _Z10ShowCursori, (BOOL show))
{
    Begin("ShowCursor(" + Bool(show) + ")");
    return __real__Z10ShowCursori(show);
}

RECORDED(BOOL, _Z13GetClientRectP14VqWindowRecordP4RECT, (HWND window, RECT* rect))
{
    const size_t line = Begin("GetClientRect(" + Name("window", window) + ")");
    const BOOL got = __real__Z13GetClientRectP14VqWindowRecordP4RECT(window, rect);
    // The rectangle is read after the call because the platform fills it in. An 800 by 600 client
    // area gives {0, 0, 800, 600}; on failure or a null rect the line stays without a result.
    if (got && rect)
        Result(line, "{" + std::to_string(rect->left) + ", " + std::to_string(rect->top) + ", " +
                         std::to_string(rect->right) + ", " + std::to_string(rect->bottom) + "}");
    return got;
}

RECORDED(LONG, _Z22ChangeDisplaySettingsAP8DEVMODEAj, (DEVMODEA* mode, DWORD flags))
{
    // The mode is not const, so its text is taken before the call and shows what the caller
    // passed.
    Begin("ChangeDisplaySettingsA(" + DisplayModeText(mode) + ", " + DisplayFlagsText(flags) + ")");
    return __real__Z22ChangeDisplaySettingsAP8DEVMODEAj(mode, flags);
}

RECORDED(BOOL, _Z10ShowWindowP14VqWindowRecordi, (HWND window, int command))
{
    Begin("ShowWindow(" + Name("window", window) + ", " + ShowCommandText(command) + ")");
    return __real__Z10ShowWindowP14VqWindowRecordi(window, command);
}

RECORDED(BOOL, _Z12UpdateWindowP14VqWindowRecord, (HWND window))
{
    Begin("UpdateWindow(" + Name("window", window) + ")");
    return __real__Z12UpdateWindowP14VqWindowRecord(window);
}

RECORDED(HWND, _Z8SetFocusP14VqWindowRecord, (HWND window))
{
    Begin("SetFocus(" + Name("window", window) + ")");
    return __real__Z8SetFocusP14VqWindowRecord(window);
}

RECORDED(int, _Z11MessageBoxAP14VqWindowRecordPKcS2_j, (HWND owner, LPCSTR text, LPCSTR caption, UINT type))
{
    // Written before the box opens, so the line is there while the box waits; the button chosen is
    // returned but not recorded.
    Begin("MessageBoxA(" + Name("window", owner) + ", " + Quoted(text) + ", " + Quoted(caption) + ", " +
          BoxTypeText(type) + ")");
    return __real__Z11MessageBoxAP14VqWindowRecordPKcS2_j(owner, text, caption, type);
}

RECORDED(LRESULT, _Z12SendMessageAP14VqWindowRecordjml, (HWND window, UINT message, WPARAM wParam, LPARAM lParam))
{
    // The line comes first, so wrapped calls made while the message is handled follow it. Both
    // parameters are written as plain decimals, wParam unsigned and lParam signed, so an lParam of
    // -1 reads "-1".
    Begin("SendMessageA(" + Name("window", window) + ", " + MessageText(message) + ", " + std::to_string(wParam) +
          ", " + std::to_string(lParam) + ")");
    return __real__Z12SendMessageAP14VqWindowRecordjml(window, message, wParam, lParam);
}

RECORDED(void, _Z15PostQuitMessagei, (int exitCode))
{
    Begin("PostQuitMessage(" + std::to_string(exitCode) + ")");
    __real__Z15PostQuitMessagei(exitCode);
}
