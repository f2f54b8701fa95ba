/*
 * Holds an exclusive flock on one file for the rest of the process: the descriptor is never closed
 * here, so the lock outlives the function.
 */
#include "screen_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>

namespace {

const char ScreenLockPath[] = "/tmp/k2v-screen-run.lock";

}  // namespace

void TakeTheScreenLock(const char* who)
{
    const int lock = open(ScreenLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0) {
        fprintf(stderr, "%s: cannot open %s; timing codes without it\n", who, ScreenLockPath);
        return;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) == 0)
        return;
    printf("%s: waiting for another screen run on this machine to end (%s)\n", who, ScreenLockPath);
    fflush(stdout);
    // A signal can interrupt the wait, so EINTR asks again.
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
}
