// The log of the system calls of start-up and shutdown, for the Windows build's tests.
#include "windows_call_log.h"

#include "call_text.h" // after windows.h, whose names it uses

#include <cstdio>
#include <cstdlib>

// Wraps window, pixel-format, GL-context and message calls so that each is written down as text
// and then passed on with its arguments and return value unchanged. A wrapper builds the call's
// text, hands it to LogCallBegin before making the call, and in some cases adds the outcome
// through LogCallResult, using the line index it got back. Lines and handle names share one store,
// g_lines, and the file is rewritten after each change. Without a log path nothing is stored as a
// line or written, but the calls still go through.
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

using namespace call_text;

// The log file's path, read once; empty when no log is asked for.
const std::string& LogPath()
{
    // Set on the first call and kept, so a later change to the environment variable has no effect.
    static const std::string path = [] {
        const char* named = std::getenv("VORLAK_CALL_LOG");
        // getenv gives null for an unset variable, which std::string must not be built from.
        return std::string(named ? named : "");
    }();
    return path;
}

Lines g_lines;

// The whole log written anew, so that it is complete whenever the process ends.
void WriteLog()
{
    // "wb" empties the file first and keeps each "\n" a single byte on Windows. If opening fails,
    // the lines stay in g_lines and the next write tries again.
    std::FILE* file = std::fopen(LogPath().c_str(), "wb");
    if (!file)
        return;
    for (const std::string& line : g_lines.lines)
        std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
}

// Widens the index to pointer size so that it can serve as a key in the same name table as the
// handles.
std::string FormatName(int index)
{
    return LogCallName("format", reinterpret_cast<const void*>(static_cast<intptr_t>(index)));
}

} // namespace

// SIZE_MAX stands for "no line", and LogCallResult ignores it, so wrappers need no check of their
// own.
size_t LogCallBegin(const std::string& call)
{
    if (LogPath().empty())
        return SIZE_MAX;
    const size_t line = g_lines.Begin(call);
    WriteLog();
    return line;
}

void LogCallResult(size_t line, const std::string& result)
{
    if (line == SIZE_MAX)
        return;
    g_lines.Result(line, result);
    WriteLog();
}

// Runs even when no log is asked for, since wrappers build their text before LogCallBegin looks at
// the path.
std::string LogCallName(const char* kind, const void* handle)
{
    return g_lines.names.Of(kind, handle);
}

// The plain names in these wrappers must mean the system's functions: under win32.h's macros,
// LoadCursorA would become LoggedLoadCursorA and call itself.
HCURSOR LoggedLoadCursorA(HINSTANCE instance, LPCSTR name)
{
    const size_t line =
        LogCallBegin("LoadCursorA(" + LogCallName("instance", instance) + ", " + CursorNameText(name) + ")");
    const HCURSOR cursor = LoadCursorA(instance, name);
    LogCallResult(line, LogCallName("cursor", cursor));
    return cursor;
}

ATOM LoggedRegisterClassA(const WNDCLASSA* c)
{
    std::string text = "NULL";
    if (c) {
        const void* procedure = reinterpret_cast<const void*>(c->lpfnWndProc);
        // The show's own procedure is recognised by its address and written by name; another one
        // gets a name from the table.
        text = "{style=" + ClassStyleText(c->style) + ", lpfnWndProc=" +
               (c->lpfnWndProc == WndProc ? std::string("WndProc") : LogCallName("procedure", procedure)) +
               ", cbClsExtra=" + std::to_string(c->cbClsExtra) + ", cbWndExtra=" + std::to_string(c->cbWndExtra) +
               ", hInstance=" + LogCallName("instance", c->hInstance) + ", hIcon=" + LogCallName("icon", c->hIcon) +
               ", hCursor=" + LogCallName("cursor", c->hCursor) + ", hbrBackground=" +
               LogCallName("brush", c->hbrBackground) + ", lpszMenuName=" + Quoted(c->lpszMenuName) +
               ", lpszClassName=" + Quoted(c->lpszClassName) + "}";
    }
    const size_t line = LogCallBegin("RegisterClassA(" + text + ")");
    const ATOM atom = RegisterClassA(c);
    // Only success or failure is written, not the atom's number, which the system picks.
    LogCallResult(line, atom ? "atom" : "0");
    return atom;
}

HDC LoggedGetDC(HWND window)
{
    const size_t line = LogCallBegin("GetDC(" + LogCallName("window", window) + ")");
    const HDC dc = GetDC(window);
    LogCallResult(line, LogCallName("dc", dc));
    return dc;
}

int LoggedReleaseDC(HWND window, HDC dc)
{
    LogCallBegin("ReleaseDC(" + LogCallName("window", window) + ", " + LogCallName("dc", dc) + ")");
    return ReleaseDC(window, dc);
}

int LoggedChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format)
{
    const size_t line =
        LogCallBegin("ChoosePixelFormat(" + LogCallName("dc", dc) + ", " + PixelFormatText(format) + ")");
    const int chosen = ChoosePixelFormat(dc, format);
    // 0 means failure and is written as such, not named as a format.
    LogCallResult(line, chosen ? FormatName(chosen) : "0");
    return chosen;
}

BOOL LoggedSetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* format)
{
    LogCallBegin("SetPixelFormat(" + LogCallName("dc", dc) + ", " + FormatName(index) + ", " +
                 PixelFormatText(format) + ")");
    return SetPixelFormat(dc, index, format);
}

HGLRC LoggedWglCreateContext(HDC dc)
{
    const size_t line = LogCallBegin("wglCreateContext(" + LogCallName("dc", dc) + ")");
    const HGLRC context = wglCreateContext(dc);
    LogCallResult(line, LogCallName("context", context));
    return context;
}

BOOL LoggedWglDeleteContext(HGLRC context)
{
    LogCallBegin("wglDeleteContext(" + LogCallName("context", context) + ")");
    return wglDeleteContext(context);
}

int LoggedShowCursor(BOOL show)
{
    LogCallBegin("ShowCursor(" + Bool(show) + ")");
    return ShowCursor(show);
}

BOOL LoggedShowWindow(HWND window, int command)
{
    LogCallBegin("ShowWindow(" + LogCallName("window", window) + ", " + ShowCommandText(command) + ")");
    return ShowWindow(window, command);
}

BOOL LoggedUpdateWindow(HWND window)
{
    LogCallBegin("UpdateWindow(" + LogCallName("window", window) + ")");
    return UpdateWindow(window);
}

HWND LoggedSetFocus(HWND window)
{
    LogCallBegin("SetFocus(" + LogCallName("window", window) + ")");
    return SetFocus(window);
}

int LoggedMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    LogCallBegin("MessageBoxA(" + LogCallName("window", owner) + ", " + Quoted(text) + ", " + Quoted(caption) +
                 ", " + BoxTypeText(type) + ")");
    return MessageBoxA(owner, text, caption, type);
}

LRESULT LoggedSendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged first because the window procedure runs inside the call, so lines it logs follow this
    // one. wParam is unsigned and lParam signed: -1 reads as "-1" only in lParam.
    LogCallBegin("SendMessageA(" + LogCallName("window", window) + ", " + MessageText(message) + ", " +
                 std::to_string(wParam) + ", " + std::to_string(lParam) + ")");
    return SendMessageA(window, message, wParam, lParam);
}

void LoggedPostQuitMessage(int exitCode)
{
    LogCallBegin("PostQuitMessage(" + std::to_string(exitCode) + ")");
    PostQuitMessage(exitCode);
}
