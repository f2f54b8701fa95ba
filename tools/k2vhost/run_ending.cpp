/*
 * Fills the bands from the snapshots before the timeline is drawn from them. A picture that cannot
 * be written gives ExitCannotRun ahead of the count, even when calls have failed as well.
 */
#include "run_ending.h"

#include <stdio.h>

#include "exit_status.h"
#include "judge/timeline.h"

int EndRun(const RunEnding& ending, const ScreenLog& screen, RunBands* bands)
{
    FillFromSnapshots(ending.snapshotsPath, screen, bands);
    if (!WriteTimeline(ending.picturePath, ending.title, bands->bands)) {
        fprintf(stderr, "%s: cannot write %s\n", ending.program.c_str(), ending.picturePath.c_str());
        return ExitCannotRun;
    }
    printf("%d of %u calls as expected; timeline in %s\n", ending.calls - ending.failures, unsigned(ending.calls),
           ending.picturePath.c_str());
    return ending.failures == 0 ? ExitAsExpected : ExitCallFailed;
}
