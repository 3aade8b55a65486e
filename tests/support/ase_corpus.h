// The optional third-party ASE corpus: its folder, and how a test that needs it
// reports itself skipped when the build was configured without one.
#pragma once

#include <gtest/gtest.h>

#include <string>

inline std::string AseCorpusFolder()
{
    return VORLAK_ASE_CORPUS_DIR;
}
// The corpus folder this build was configured with (cmake/AseCorpus.cmake), or "" when
// there is none. Needs VORLAK_ASE_CORPUS_DIR defined for the test program.

// Ends the current test as skipped, with the reason, when there is no corpus. Use it
// first in a test body or in SetUp.
#define SKIP_WITHOUT_ASE_CORPUS()                                                             \
    do {                                                                                      \
        if (AseCorpusFolder().empty())                                                        \
            GTEST_SKIP() << "no ASE corpus: configure with VORLAK_ASE_CORPUS_DIR=FOLDER, or " \
                            "put it in ../shared/corpus/ase beside the repository";          \
    } while (false)
