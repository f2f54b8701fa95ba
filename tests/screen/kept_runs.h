#pragma once
// The files of a screen run stay only as long as they can tell something. A
// run writes them (the watcher's log and snapshots, the host's output and
// Wine's log of it) into a folder of its own under K2V_KEPT_RUNS (/tmp when
// unset); when the test that made the run passes, the folder goes, and when
// it fails the folder stays, with screen.png, the captured rows of every
// change the watcher logged, and the test's output says where it is.
#include <string>

// A new folder for a run of the current test.
std::string NewRunFolder();

// Installs the listener that keeps or removes each test's folders; call it
// from the test program's main, after InitGoogleTest.
void KeepTheRunsOfFailedTests();
