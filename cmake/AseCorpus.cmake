# VORLAK_ASE_CORPUS_DIR: the third-party ASE files the mesh reader is tested and
# measured on. They sit beside the repository (../shared/corpus/ase); from a git
# worktree, beside the main checkout.
if(NOT DEFINED VORLAK_ASE_CORPUS_DIR)
    set(corpusCandidates ${PROJECT_SOURCE_DIR}/../shared/corpus/ase)
    execute_process(COMMAND git rev-parse --path-format=absolute --git-common-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE gitCommonDir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(gitCommonDir)
        list(APPEND corpusCandidates ${gitCommonDir}/../../shared/corpus/ase)
    endif()
    set(corpusDefault ${PROJECT_SOURCE_DIR}/../shared/corpus/ase)
    foreach(candidate IN LISTS corpusCandidates)
        if(IS_DIRECTORY ${candidate})
            set(corpusDefault ${candidate})
            break()
        endif()
    endforeach()
    get_filename_component(corpusDefault ${corpusDefault} ABSOLUTE)
    set(VORLAK_ASE_CORPUS_DIR ${corpusDefault} CACHE PATH
        "Third-party ASE files the mesh reader is tested and measured on")
endif()
