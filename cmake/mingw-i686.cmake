# Cross build for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One executable with no DLL beside it but the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Floating point in SSE2 registers, every float operation rounded to float as on
# x86-64, so the show's tick-by-tick arithmetic gives the Linux build's numbers. The
# x87 unit keeps 80-bit intermediates and drifts from them; VORLAK_WIN32_FPMATH=387
# builds that way, to see the difference.
set(VORLAK_WIN32_FPMATH "sse" CACHE STRING "Floating-point unit of the Windows build: sse or 387")
if(VORLAK_WIN32_FPMATH STREQUAL "387")
    set(CMAKE_C_FLAGS_INIT "-mfpmath=387")
    set(CMAKE_CXX_FLAGS_INIT "-mfpmath=387")
else()
    set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
    set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()
