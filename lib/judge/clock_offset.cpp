#include "judge/clock_offset.h"

#include <stdio.h>

#include <algorithm>
#include <vector>

namespace {

// No more pairs of a call and a code that came are tried than this: their
// edges take 64 MB in a 32-bit k2vhost, as much as it should ask for.
enum : uint64_t { MostPairsTried = 2000000 };

struct DueCode {
    SeenCode code;
    int64_t startUs;
};

struct Appearance {
    SeenCode code;
    int64_t atUs;
};

// A stretched code came as well, if not as it should.
SeenCode CodeOf(const Decoded& decoded)
{
    return decoded.code == SeenStretched ? decoded.stretchedCode : decoded.code;
}

std::vector<DueCode> CallsDueACode(const TraceLog& trace)
{
    const TracedDue due = ExpectTracedCalls(trace);
    std::vector<DueCode> calls;
    for (size_t i = 0; i < trace.calls.size(); ++i)
        if (due.expected[i].code != SeenNothing)
            calls.push_back({due.expected[i].code, trace.calls[i].startUs});
    return calls;
}

// Where each mode code came on the screen: the first line of each run of
// it. What is no code (an unknown or unreadable band) matches no call, and
// a code already shown before a break of the input did not come where its
// new stretch begins.
std::vector<Appearance> Appearances(const ScreenLog& log)
{
    std::vector<Appearance> found;
    for (size_t line = 0; line < log.lines.size(); line = EndOfRun(log, line)) {
        const SeenCode code = CodeOf(log.lines[line].decoded);
        const bool carriedOver = line > 0 && EndOfStretch(log, line - 1) == line &&
                                 SameDecoded(log.lines[line - 1].decoded, log.lines[line].decoded);
        if (IsModeCode(code) && !carriedOver)
            found.push_back({code, log.lines[line].atUs});
    }
    return found;
}

// How far after its call's start a code may come and still be the call's,
// and how far before it: the two clocks are read at different moments, and
// a frame's time may be up to a frame off.
struct Window {
    int64_t lateUs, earlyUs;
};

Window WindowOf(const ScreenLog& log)
{
    const int64_t frameUs = TimeResolutionUs(log);
    return {int64_t(AppearsWithin) * 1000 + frameUs, std::max<int64_t>(frameUs, 1000)};
}

// Counted code by code, in 64 bits: a long trace against a long log has more
// pairs than 32 bits hold.
uint64_t PairsToTry(const std::vector<DueCode>& calls, const std::vector<Appearance>& shown)
{
    uint64_t due[SeenCodeCount] = {}, came[SeenCodeCount] = {};
    for (const DueCode& call : calls)
        ++due[call.code];
    for (const Appearance& code : shown)
        ++came[code.code];
    uint64_t pairs = 0;
    for (int code = 0; code < SeenCodeCount; ++code)
        pairs += due[code] * came[code];
    return pairs;
}

// Each pair of a call and a code of the kind it is due matches over a span
// of offsets: from the code at its latest after the call's start to the code
// at its earliest. Where a span begins, a step up for its call; a
// microsecond after it ends, a step down.
struct Edge {
    int64_t atUs;
    int step;
    size_t call;
};

std::vector<Edge> Edges(const std::vector<DueCode>& calls, const std::vector<Appearance>& shown, Window window)
{
    std::vector<Edge> edges;
    for (size_t i = 0; i < calls.size(); ++i)
        for (const Appearance& code : shown) {
            if (code.code != calls[i].code)
                continue;
            const int64_t offsetUs = code.atUs - calls[i].startUs;
            edges.push_back({offsetUs - window.lateUs, +1, i});
            edges.push_back({offsetUs + window.earlyUs + 1, -1, i});
        }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        return a.atUs != b.atUs ? a.atUs < b.atUs : a.step < b.step;
    });
    return edges;
}

// Offsets from fromUs up to but not including toUs, at which `matched` calls
// have their code in time.
struct Span {
    int64_t fromUs, toUs;
    int matched;
};

// The edges swept in order: each span between an edge and the next, with
// how many calls match there, handed to `visit`. Swept again rather than
// kept, as there may be as many spans as edges.
template <typename Visit>
void SweepSpans(const std::vector<Edge>& edges, size_t callCount, Visit visit)
{
    std::vector<int> open(callCount, 0);
    int matched = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& edge = edges[i];
        const bool wasMatched = open[edge.call] > 0;
        open[edge.call] += edge.step;
        matched += (open[edge.call] > 0 ? 1 : 0) - (wasMatched ? 1 : 0);
        if (i + 1 < edges.size() && edges[i + 1].atUs > edge.atUs)
            visit(Span{edge.atUs, edges[i + 1].atUs, matched});
    }
}

// At `offsetUs`, for each call whose code came in time, how long after the
// call began the soonest of its codes came.
std::vector<int64_t> DelaysAt(const std::vector<DueCode>& calls, const std::vector<Appearance>& shown,
                              Window window, int64_t offsetUs)
{
    std::vector<int64_t> delays;
    for (const DueCode& call : calls) {
        bool found = false;
        int64_t soonestUs = 0;
        for (const Appearance& code : shown) {
            const int64_t afterUs = code.atUs - offsetUs - call.startUs;
            if (code.code == call.code && afterUs >= -window.earlyUs && afterUs <= window.lateUs &&
                (!found || afterUs < soonestUs)) {
                found = true;
                soonestUs = afterUs;
            }
        }
        if (found)
            delays.push_back(soonestUs);
    }
    return delays;
}

// Of the offsets in `span`, at each of which as many calls match, the one at
// which the quickest of their codes came as its call began, or the nearest
// to it in the span: the codes come after their calls, and the quickest
// soonest. A line shows a code that came at any time since the frame or the
// sample before it, taken at its middle.
int64_t ClosestIn(const Span& span, const std::vector<DueCode>& calls, const std::vector<Appearance>& shown,
                  Window window)
{
    const std::vector<int64_t> delays = DelaysAt(calls, shown, window, span.fromUs);
    const int64_t closestUs = span.fromUs + *std::min_element(delays.begin(), delays.end()) - window.earlyUs / 2;
    return std::min(std::max(closestUs, span.fromUs), span.toUs - 1);
}

// The calls matched at the fit's offset, and how soon their codes came.
void MatchAt(const std::vector<DueCode>& calls, const std::vector<Appearance>& shown, Window window,
             ClockOffsetFit* fit)
{
    const std::vector<int64_t> delays = DelaysAt(calls, shown, window, fit->offsetUs);
    fit->matched = int(delays.size());
    if (delays.empty())
        return;
    fit->quickestMs = double(*std::min_element(delays.begin(), delays.end())) / 1000.0;
    fit->slowestMs = double(*std::max_element(delays.begin(), delays.end())) / 1000.0;
}

// The best of the spans that reach further from the fit's offset than a code
// is given to come, at its closest offset that far.
void NextBest(const std::vector<Edge>& edges, const std::vector<DueCode>& calls,
              const std::vector<Appearance>& shown, Window window, ClockOffsetFit* fit)
{
    const int64_t apartUs = window.lateUs + window.earlyUs;
    const int64_t lowUs = fit->offsetUs - apartUs, highUs = fit->offsetUs + apartUs;
    Span next = {0, 0, 0};
    SweepSpans(edges, calls.size(), [&](const Span& span) {
        if ((span.fromUs < lowUs || span.toUs - 1 > highUs) && span.matched > next.matched)
            next = span;
    });
    if (next.matched == 0)
        return;
    fit->nextMatched = next.matched;
    fit->nextOffsetUs = ClosestIn(next, calls, shown, window);
    if (fit->nextOffsetUs >= lowUs && fit->nextOffsetUs <= highUs)
        fit->nextOffsetUs = next.fromUs < lowUs ? next.fromUs : next.toUs - 1;
}

std::string Ms(int64_t us)
{
    char text[32];
    snprintf(text, sizeof(text), "%+.1f ms", double(us) / 1000.0);
    return text;
}

// Most calls must match, and no offset unlike the best nearly as many.
void Decide(ClockOffsetFit* fit)
{
    char text[256];
    if (fit->matched * 2 <= fit->due) {
        snprintf(text, sizeof(text), "no clock offset fits: at best %d of the %d calls due a code had it on the "
                 "screen in time (at %s)", fit->matched, fit->due, Ms(fit->offsetUs).c_str());
        fit->problem = text;
    } else if (fit->nextMatched * 2 > fit->matched) {
        snprintf(text, sizeof(text), "no one clock offset fits: at %s, %d of the %d calls due a code had it on the "
                 "screen in time, and at %s, %d", Ms(fit->offsetUs).c_str(), fit->matched, fit->due,
                 Ms(fit->nextOffsetUs).c_str(), fit->nextMatched);
        fit->problem = text;
    }
    fit->fits = fit->problem.empty();
}

}  // namespace

void MoveOntoTracesClock(int64_t offsetUs, TracedScreen* screen)
{
    for (ScreenLine& line : screen->log.lines)
        line.atUs -= offsetUs;
    for (ScreenStretch& stretch : screen->log.breaks)
        stretch.atUs -= offsetUs;
    if (screen->endUs != 0)
        screen->endUs -= offsetUs;
    screen->clockOffsetUs += offsetUs;
}

ClockOffsetFit FindClockOffset(const TraceLog& trace, const TracedScreen& screen)
{
    ClockOffsetFit fit;
    const std::vector<DueCode> calls = CallsDueACode(trace);
    const std::vector<Appearance> shown = Appearances(screen.log);
    fit.due = int(calls.size());
    if (calls.empty()) {
        fit.problem = "no clock offset can be found: no call in the trace is due a code";
        return fit;
    }
    if (shown.empty()) {
        fit.problem = "no clock offset can be found: the screen log shows no code";
        return fit;
    }
    const uint64_t pairs = PairsToTry(calls, shown);
    if (pairs > MostPairsTried) {
        fit.problem = "no clock offset can be found: " + std::to_string(pairs) + " pairs of a call and a code are " +
                      "more than the " + std::to_string(uint64_t(MostPairsTried)) + " tried";
        return fit;
    }
    const Window window = WindowOf(screen.log);
    const std::vector<Edge> edges = Edges(calls, shown, window);
    Span best = {0, 0, 0};
    SweepSpans(edges, calls.size(), [&](const Span& span) {
        if (span.matched > best.matched)
            best = span;
    });
    if (best.matched == 0) {
        fit.problem = "no clock offset fits: no code the calls are due is on the screen";
        return fit;
    }
    fit.offsetUs = ClosestIn(best, calls, shown, window);
    MatchAt(calls, shown, window, &fit);
    NextBest(edges, calls, shown, window, &fit);
    Decide(&fit);
    return fit;
}

std::string ClockOffsetFitText(const ClockOffsetFit& fit)
{
    if (!fit.fits)
        return fit.problem;
    char text[320];
    snprintf(text, sizeof(text), "clock offset %s found (the screen log's clock less the trace's): %d of the %d calls "
             "due a code had it on the screen, %.0f to %.0f ms after they began; ", Ms(fit.offsetUs).c_str(),
             fit.matched, fit.due, fit.quickestMs, fit.slowestMs);
    std::string line = text;
    if (fit.nextMatched == 0)
        return line + "no other offset matches any";
    snprintf(text, sizeof(text), "the best other offset, %s, matches %d", Ms(fit.nextOffsetUs).c_str(),
             fit.nextMatched);
    return line + text;
}
