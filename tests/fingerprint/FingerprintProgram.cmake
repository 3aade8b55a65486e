# The fingerprint recorder of a cross build (Windows, the browser), made from sources:
# the show's own sources as that build compiles them, on the headless platform and audio
# layers and the GL recorder instead of the system's, so that it records the calls the
# build makes and holds them against the Linux build's fingerprint. Makes the program
# vorlak-fingerprint; the caller adds what its platform needs.
function(vorlak_fingerprint_program)
    get_target_property(showSources vorlak_show SOURCES)
    foreach(source IN LISTS showSources)
        if(NOT IS_ABSOLUTE ${source})
            message(FATAL_ERROR "vorlak_show lists ${source} without its folder")
        endif()
    endforeach()
    set(root ${PROJECT_SOURCE_DIR})
    set(sources ${showSources}
        ${root}/platform/output/show_output.cpp
        ${root}/platform/output/frame_pacing.cpp
        ${root}/platform/core/core_keys.cpp
        ${root}/platform/core/core_messages.cpp
        ${root}/platform/core/core_windows.cpp
        ${root}/platform/virtual/virtual_window.cpp
        ${root}/platform/virtual/virtual_dc.cpp
        ${root}/platform/virtual/virtual_contexts.cpp
        ${root}/platform/virtual/virtual_context_null.cpp
        ${root}/audio/virtual/virtual_audio.cpp
        ${root}/audio/win32/mp3_frames.cpp
        ${root}/tests/support/gl_record.cpp
        ${root}/tests/support/gl_record_model.cpp
        ${root}/tests/support/gl_record_enums.cpp
        ${root}/tests/support/gl_record_real_none.cpp
        ${root}/clock/fixed_clock.cpp
        ${root}/tests/fingerprint/show_fingerprint.cpp
        ${root}/tests/fingerprint/fingerprint_main.cpp)
    list(REMOVE_DUPLICATES sources)
    add_executable(vorlak-fingerprint ${sources})
    # Our own declarations of the windowing subset, not a system's headers.
    target_include_directories(vorlak-fingerprint PRIVATE
        ${root}/platform ${root}/platform/core ${root}/platform/output ${root}/platform/virtual ${root}/audio
        ${root}/audio/virtual ${root}/audio/win32 ${root}/shell ${root}/assets ${root}/scenes
        ${root}/tests/support ${root}/tests/fingerprint ${root}/clock ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(vorlak-fingerprint PRIVATE vorlak_warnings)
endfunction()
