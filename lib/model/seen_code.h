#pragma once
// What a band on the screen or the cable can show, as every log, table and
// verdict names it: the three mode codes the equipment acts on, and what is
// no code. The decoder (lib/cable) reads a band into one of them; the slot
// model says which one a call is due.
#include <string>

// SeenStretched: a code drawn taller than its ten rows, as the system draws
// the window of a host that is not DPI aware on a scaled desktop. The
// equipment cannot read it, so it is never the code.
// SeenUnreadable: rows on the cable that begin as a scaled code does but that
// the decoder cannot read safely; never the code, and never another.
enum SeenCode {
    SeenNothing,
    SeenStartCode,
    SeenInterlaceCode,
    SeenStopCode,
    SeenUnknown,
    SeenStretched,
    SeenUnreadable,
    SeenCodeCount,  // every table of the set is sized by this
};

// The three codes the equipment acts on; every other member of the set is no
// code (nothing, unknown colours, a stretched or an unreadable band).
bool IsModeCode(SeenCode code);

// Each member's word in the logs and tables; "nothing" for a value outside
// the set.
const char* SeenCodeName(SeenCode code);
// The member with this word, or false.
bool FindSeenCode(const std::string& name, SeenCode* code);
