# Links a program, or a library that stands for one (a test bundle, the renderer's
# core), with the show and the platform and audio backends it chooses:
#     vorlak_link_show(<target> PRIVATE|PUBLIC|INTERFACE <backend>...)
# The show calls into the backends (windows, GL contexts, message boxes, music) and the
# backends are static archives, so a one-pass linker would need the show before them.
# The three are linked as one group the linker reads until nothing more resolves, and
# the backends are put first in it, so no program depends on where the show falls on
# its line. Linkers without such a group (emscripten's wasm-ld) look up an archive's
# symbols wherever the archive falls, and get the same list without it.
function(vorlak_link_show target scope)
    if(NOT ARGN)
        message(FATAL_ERROR "vorlak_link_show(${target}): name the backends the show runs on")
    endif()
    list(JOIN ARGN "," backends)
    if(CMAKE_LINK_GROUP_USING_RESCAN_SUPPORTED)
        target_link_libraries(${target} ${scope} "$<LINK_GROUP:RESCAN,${backends},vorlak_show>")
    else()
        target_link_libraries(${target} ${scope} ${ARGN} vorlak_show)
    endif()
endfunction()
