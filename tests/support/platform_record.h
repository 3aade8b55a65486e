// The GL recorder's companion for the windowing calls of start-up and shutdown: display
// mode, pixel format, GL context and every make-current, window class, window and its
// showing, device context, cursor, message boxes, the close message and the quit
// message, each kept as one line with every member of what it passes (platform/call_text.h
// writes them). Programs link vorlak_platform_record, which puts the recorder between the
// show and the platform through the linker (--wrap), so it sees exactly what the show
// passes before any backend reads it.
#pragma once

#include <string>
#include <vector>

void PlatformRecordStart();
// Forgets the lines and handle names kept so far and keeps every later call.
void PlatformRecordStop();
// Stops keeping calls; they still reach the platform.
const std::vector<std::string>& PlatformRecordedCalls();
// The calls kept, one line each, in the order they were entered:
//   CreateWindowExA(0, "OpenGL WinClass", ..., instance1, NULL) -> window1
