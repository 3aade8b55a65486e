# VORLAK_ASE_CORPUS_DIR: the third-party ASE files the mesh reader is tested and
# measured on. They are optional. When the variable is not given, the folder
# ../shared/corpus/ase beside the repository is used if it exists (from a git
# worktree: beside the main checkout); otherwise VORLAK_ASE_CORPUS is empty and the
# tests that need the files report themselves skipped. A folder named explicitly must
# exist. Included once by the top-level CMakeLists.txt.

set(VORLAK_ASE_CORPUS_DIR "" CACHE PATH
    "Third-party ASE files the mesh reader is tested and measured on (empty: look beside the repository)")

function(VorlakFindAseCorpus result)
    if(VORLAK_ASE_CORPUS_DIR)
        get_filename_component(named ${VORLAK_ASE_CORPUS_DIR} ABSOLUTE)
        if(NOT IS_DIRECTORY ${named})
            message(FATAL_ERROR "VORLAK_ASE_CORPUS_DIR names ${named}, which is not a folder")
        endif()
        set(${result} ${named} PARENT_SCOPE)
        return()
    endif()
    set(candidates ${PROJECT_SOURCE_DIR}/../shared/corpus/ase)
    execute_process(COMMAND git rev-parse --path-format=absolute --git-common-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE gitCommonDir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(gitCommonDir)
        list(APPEND candidates ${gitCommonDir}/../../shared/corpus/ase)
    endif()
    foreach(candidate IN LISTS candidates)
        if(IS_DIRECTORY ${candidate})
            get_filename_component(found ${candidate} ABSOLUTE)
            set(${result} ${found} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${result} "" PARENT_SCOPE)
endfunction()

VorlakFindAseCorpus(VORLAK_ASE_CORPUS)
if(VORLAK_ASE_CORPUS)
    message(STATUS "ASE corpus: ${VORLAK_ASE_CORPUS}")
else()
    message(STATUS "ASE corpus: none (its tests will be skipped; set VORLAK_ASE_CORPUS_DIR to use one)")
endif()
