# Libraries the build uses, all from Debian packages (scripts/deps.sh installs them).
if(EMSCRIPTEN)
    # The browser build: WebGL 2 and the page's own calls come with emscripten.
    add_library(vorlak_gl INTERFACE)
    return()
endif()
add_library(vorlak_gl INTERFACE)
if(WIN32)
    find_package(OpenGL REQUIRED)
    target_link_libraries(vorlak_gl INTERFACE opengl32 glu32)
else()
    find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
    find_library(GLU_LIBRARY GLU REQUIRED)
    # The show's GL and GLU stay needed wherever they fall on a program's link line. The
    # static libraries that call them (the show, its output layer) may come after them,
    # and --as-needed, this toolchain's default, would drop a shared library named before
    # its first caller. GLX, which the show does not call, is left to --as-needed.
    set(CMAKE_LINK_LIBRARY_USING_VORLAK_NEEDED
        "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
    set(CMAKE_LINK_LIBRARY_USING_VORLAK_NEEDED_SUPPORTED TRUE)
    target_link_libraries(vorlak_gl INTERFACE
        "$<LINK_LIBRARY:VORLAK_NEEDED,${OPENGL_opengl_LIBRARY},${GLU_LIBRARY}>" ${OPENGL_glx_LIBRARY})

    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
    pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
    # libpulse for the output latency where SDL plays through PulseAudio.
    pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
    # GLib for splitting a command line into words as a shell would, without expansion.
    pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
    find_library(MP3LAME_LIBRARY mp3lame REQUIRED)
    find_path(MP3LAME_INCLUDE_DIR lame/lame.h REQUIRED)
    # stb image read/write, compiled by the Debian package (no implementation macros).
    pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
    # Zstandard for the frames the renderer's workers hold until the encoder takes them.
    pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
    find_package(PNG REQUIRED)
    find_package(ZLIB REQUIRED)
    find_package(Threads REQUIRED)
    find_package(GTest)
    find_package(benchmark QUIET)
endif()
