#pragma once
// The arrangements of a host that k2vhost plays and k2vhost check tries,
// each by the one name that `--target`, the check's rows, the tests and the
// docs give it. The names the arrangements had before (`fullscreen`,
// `fullscreen-flip`) are still read, so that a command line written for
// them still runs.
#include <string>
#include <vector>

enum Arrangement {
    ArrangedExclusive,   // exclusive mode at the display's own mode, drawn straight on the primary
    ArrangedFlipChain,   // the same with a flip chain of one back buffer
    ArrangedWindowed,    // a window, a primary with a clipper and a video surface blitted to it
    ArrangedNoWindow,    // the primary with no window bound: the screen itself
    ArrangedOffscreen,   // a video surface that reaches the screen only when the host blits it
    ArrangementCount,
};

const char* ArrangementName(Arrangement arrangement);
// By its name or by the one it replaces; false for neither.
bool FindArrangement(const std::string& name, Arrangement* arrangement);
// Every name, in order; the names they replace.
std::vector<std::string> ArrangementNames();
std::vector<std::string> ReplacedArrangementNames();
