// The screen tests' own main: GoogleTest's, with the files of a failed
// test's runs kept (kept_runs.h), and the machine's screens to themselves
// (screen_lock.h).
#include <gtest/gtest.h>

#include "kept_runs.h"
#include "screen_lock.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    KeepTheRunsOfFailedTests();
    TakeTheScreenLock("screen tests");
    return RUN_ALL_TESTS();
}
