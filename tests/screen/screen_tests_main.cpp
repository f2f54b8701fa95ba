// The screen tests' own main: GoogleTest's, with the files of a failed
// test's runs kept (kept_runs.h).
#include <gtest/gtest.h>

#include "kept_runs.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    KeepTheRunsOfFailedTests();
    return RUN_ALL_TESTS();
}
