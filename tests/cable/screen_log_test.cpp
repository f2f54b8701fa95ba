/*
 * Checks the text log a screen watch keeps, from both sides: literal text goes to the reader, and
 * what the writers produce is read back and compared. Nearly all cases pass through
 * AddScreenLogText, which adds to a ScreenLog that carries state between calls: the unfinished end
 * of a line, the count of lines and the stretch in force. Order matters in that text: a header
 * first, then data lines with breaks and unread spans among them, and the summary last. Later
 * tests read the log and its pixel snapshots from files, and check the clock conversion, the hash
 * of the rows and the stretches that breaks begin.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cable/screen_log.h"
#include "cable/screen_source.h"
#include "support/clock.h"

namespace {

const char Header[] = "# k2v_screen_watch display :5 width 1280 rows 20 clock realtime\n";

// Parses text that must be good. It returns a value, so it cannot use gtest's ASSERT macros, which
// return void: a refusal is recorded as a failure and the caller goes on with what was read until
// then. Tests that index into the log therefore assert its sizes first.
ScreenLog Read(const std::string& text)
{
    ScreenLog log;
    std::string error;
    EXPECT_TRUE(AddScreenLogText(&log, text, &error)) << error;
    return log;
}

// One log is fed in pieces cut in the middle of a hash, a list of colours and a scale, and must
// come out as if it had been read whole. The first data line ends in \r\n, so a carriage return
// before the newline must not become part of the code's name.
TEST(ScreenLogText, ReadsHeaderLinesAndCodesAcrossPiecesOfText)
{
    ScreenLog log;
    std::string error;
    // The watcher may be in the middle of a line when the host reads.
    const std::string pieces[] = {
        Header,
        "1766431334123456 3f2a9c01d4e5b677 nothing\r\n1766431334200012 91ab00ff000",
        "00000 StartCode\n1766431336000000 0011223344556677 unknown red red green green yellow",
        " yellow yellow yellow blue blue\n1766431337000000 0011223344556688 stretched StartCode 1.",
        "5x\n# samples 5123 seconds 5.00 rate 1024.6/s worst_gap_ms 8.7\n",
    };
    // The same log is passed each time, since the cut end of one piece waits in it for the next.
    // The hash arrives as 91ab00ff000 and then 00000, eleven digits and five, and only together
    // are they the sixteen that a hash needs.
    for (const std::string& piece : pieces)
        ASSERT_TRUE(AddScreenLogText(&log, piece, &error)) << error;

    EXPECT_EQ(log.program, "k2v_screen_watch");
    EXPECT_EQ(log.display, ":5");
    EXPECT_EQ(log.width, 1280u);
    EXPECT_EQ(log.rows, 20u);
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0].atUs, 1766431334123456LL);
    EXPECT_EQ(log.lines[0].hash, 0x3f2a9c01d4e5b677ULL);
    EXPECT_EQ(log.lines[0].decoded.code, SeenNothing);
    EXPECT_EQ(log.lines[1].hash, 0x91ab00ff00000000ULL);
    EXPECT_EQ(log.lines[1].decoded.code, SeenStartCode);
    EXPECT_EQ(log.lines[2].decoded.code, SeenUnknown);
    EXPECT_EQ(log.lines[2].decoded.colours, "red red green green yellow yellow yellow yellow blue blue");
    // Data lines number their snapshots from 0 in the order they come; the header takes no number.
    // The third data line therefore has snapshot 2.
    EXPECT_EQ(log.lines[2].snapshot, 2u);
    EXPECT_EQ(log.lines[3].decoded.code, SeenStretched);
    EXPECT_EQ(log.lines[3].decoded.stretchedCode, SeenStartCode);
    // The scale is kept as a whole percentage: 1.5x, which came in as "1." and "5x", is 150.
    EXPECT_EQ(log.lines[3].decoded.scalePercent, 150u);
    // The last piece ends in a newline, so no part of a line may be left waiting for more text.
    EXPECT_TRUE(log.unfinished.empty());
}

// A refusal names the line, counted from 1 with blank lines, and what is
// wrong with it, for the user who reads k2vhost report's message.
struct BadLog {
    // What is added to the log in one call, its newline included: a line without one would be held
    // as unfinished and not refused yet.
    const char* text;
    // How much of the message this holds differs by test: the part before ExpectedHeader for
    // headers, the reason alone for data and unread lines, and the whole message for breaks.
    const char* error;
};

// The ending that the header refusals in the next test share, kept once so that a change of its
// wording is made in one place.
const char ExpectedHeader[] = "expected '# PROGRAM display NAME width PIXELS rows ROWS clock realtime'";

TEST(ScreenLogText, NamesALineOutOfTheFormatAndWhatIsWrong)
{
    // A std::string, because the array Header and a literal cannot be joined with + further down.
    const std::string header = Header;
    const BadLog bad[] = {
        {"1766431334123456 3f2a9c01d4e5b677 nothing\n",  // before any header
         "screen log line 1: cannot read the header '1766431334123456 3f2a9c01d4e5b677 nothing': "},
        {"\n# k2v_screen_watch display :5 width 0 rows 20 clock realtime\n",
         "screen log line 2: cannot read the header '# k2v_screen_watch display :5 width 0 rows 20 clock realtime': "},
        // Sizes past 32 bits, or below zero, were read as what they wrap to.
        {"# w display :5 width 800 rows 643133403004040020 clock realtime\n",
         "screen log line 1: cannot read the header '# w display :5 width 800 rows 643133403004040020 clock "
         "realtime': "},
        {"# w display :5 width -1 rows 20 clock realtime\n",
         "screen log line 1: cannot read the header '# w display :5 width -1 rows 20 clock realtime': "},
        {"# w display :5 width 4294967296 rows 20 clock realtime\n",
         "screen log line 1: cannot read the header '# w display :5 width 4294967296 rows 20 clock realtime': "},
        {"# w display :5 width 800 rows 0 clock realtime\n",
         "screen log line 1: cannot read the header '# w display :5 width 800 rows 0 clock realtime': "},
        // Its mark, and each word in its place.
        {"w display :5 width 800 rows 20 clock realtime\n",
         "screen log line 1: cannot read the header 'w display :5 width 800 rows 20 clock realtime': "},
        {"# w screen :5 width 800 rows 20 clock realtime\n",
         "screen log line 1: cannot read the header '# w screen :5 width 800 rows 20 clock realtime': "},
        {"# w display :5 rows 20 clock realtime\n",
         "screen log line 1: cannot read the header '# w display :5 rows 20 clock realtime': "},
        {"# w display :5 width 800 height 20 clock realtime\n",
         "screen log line 1: cannot read the header '# w display :5 width 800 height 20 clock realtime': "},
        {"# w display :5 width 800 rows 20 time realtime\n",
         "screen log line 1: cannot read the header '# w display :5 width 800 rows 20 time realtime': "},
        {"# w display :5 width 800 rows 20 clock monotonic\n",
         "screen log line 1: cannot read the header '# w display :5 width 800 rows 20 clock monotonic': "},
        {"# w display :5 width 800 rows 20 clock realtime utc\n",
         "screen log line 1: cannot read the header '# w display :5 width 800 rows 20 clock realtime utc': "},
    };
    for (const BadLog& c : bad) {
        ScreenLog log;
        std::string error;
        EXPECT_FALSE(AddScreenLogText(&log, c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error + std::string(ExpectedHeader));
    }
    // The reasons follow the order of a line's fields: time, hash, code. A line of two spaces is
    // not an empty one: it is refused for its missing time. 1152921504606846977 is 2^60 + 1, which
    // still fits in a signed 64-bit integer, so the limit on a time is lower than what its type
    // can hold.
    const BadLog badLines[] = {
        {"1766431334123456 3f2a9c01d4e5b677 PauseCode\n", "'PauseCode' is no code a band decodes to"},
        // A stretched code is never read as the code, nor with a scale the decoder does not name.
        {"1766431334123456 3f2a9c01d4e5b677 stretched StartCode\n",
         "'stretched StartCode' is no code a band decodes to"},
        {"1766431334123456 3f2a9c01d4e5b677 stretched StartCode 1.4x\n",
         "'stretched StartCode 1.4x' is no code a band decodes to"},
        {"1766431334123456 3f2a9c01d4e5b677\n", "'' is no code a band decodes to"},
        {"17664x1334123456 3f2a9c01d4e5b677 nothing\n", "the time '17664x1334123456' is not a Unix time in microseconds"},
        {"1766431334123456 3f2a9c01 nothing\n", "the hash '3f2a9c01' is not 16 hex digits"},
        {"1766431334123456 3f2a9c01d4e5b67g nothing\n", "the hash '3f2a9c01d4e5b67g' is not 16 hex digits"},
        {"1766431334123456\n", "no hash of the rows after the time"},
        {"  \n", "the time '' is not a Unix time in microseconds"},
        // A time past 64 bits was read as the largest, and one below zero as it stood: either made the
        // report's sums of times overflow.
        {"99999999999999999999 3f2a9c01d4e5b677 nothing\n",
         "the time '99999999999999999999' is not a Unix time in microseconds"},
        {"1152921504606846977 3f2a9c01d4e5b677 nothing\n",
         "the time '1152921504606846977' is not a Unix time in microseconds"},
        {"-1766431334123456 3f2a9c01d4e5b677 nothing\n",
         "the time '-1766431334123456' is not a Unix time in microseconds"},
        {"1766431334123456 -f2a9c01d4e5b677 nothing\n", "the hash '-f2a9c01d4e5b677' is not 16 hex digits"},
    };
    for (const BadLog& c : badLines) {
        ScreenLog log = Read(header + "1766431334000000 3f2a9c01d4e5b677 nothing\n");
        std::string error;
        // The message quotes the line without its newline, so the last character is cut off before
        // comparing.
        const std::string line(c.text, strlen(c.text) - 1);
        EXPECT_FALSE(AddScreenLogText(&log, c.text, &error)) << line;
        EXPECT_EQ(error, "screen log line 3: cannot read '" + line + "': " + c.error);
    }
}

// A time the Windows watcher could not read the screen: read back as
// written, between data lines, and refused when it is not one.
TEST(ScreenLogText, ReadsATimeTheScreenCouldNotBeRead)
{
    // The span runs from 1766431334050000 to 1766431334350000, which is 300000 microseconds, the
    // 300.0 ms that the summary below gives as its worst gap. The reason holds spaces and
    // brackets, so it has to be read as the whole rest of the line and not as one word.
    UnreadSpan span;
    span.fromUs = 1766431334050000;
    span.toUs = 1766431334350000;
    span.why = "BitBlt failed, desktop duplication lost (AcquireNextFrame returned DXGI_ERROR_ACCESS_LOST)";
    const std::string line = ScreenLogUnreadLine(span);
    EXPECT_EQ(line, "# unread 1766431334050000 1766431334350000 " + span.why + "\n");
    const ScreenLog log = Read(std::string(Header) + "1766431334000000 3f2a9c01d4e5b677 nothing\n" + line +
                               "1766431334350000 3f2a9c01d4e5b677 nothing\n" +
                               "# samples 10 seconds 0.35 rate 28.6/s worst_gap_ms 300.0\n");
    // An unread span is kept in a list of its own and is no data line: two data lines surround it
    // and lines holds just those two. If it were counted among them, the numbers of the snapshots
    // after it would shift.
    ASSERT_EQ(log.unread.size(), 1u);
    EXPECT_EQ(log.unread[0].fromUs, span.fromUs);
    EXPECT_EQ(log.unread[0].toUs, span.toUs);
    EXPECT_EQ(log.unread[0].why, span.why);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(log.summarised);
    // A reason told over several lines stays one line of the log.
    span.why = "first\nsecond";
    // Were the newline written as it is, "second" would begin a log line of its own and be
    // refused. The writer puts a space in its place. at(0) throws if no span was read, where [0]
    // would be undefined behaviour.
    EXPECT_EQ(Read(std::string(Header) + ScreenLogUnreadLine(span)).unread.at(0).why, "first second");

    // Both times are checked before the reason. With one time left out, E_ACCESSDENIED stands
    // where the second time should be and the message is about the times. With both there and
    // nothing after them, it is about the missing reason.
    const BadLog bad[] = {
        {"# unread 1766431334350000 1766431334050000 E_ACCESSDENIED\n", "it ends before it begins"},
        {"# unread 1766431334050000 1766431334350000\n", "it does not say why"},
        {"# unread 1766431334050000 E_ACCESSDENIED\n", "the times are not two Unix times in microseconds"},
        {"# unread -1 1766431334350000 E_ACCESSDENIED\n", "the times are not two Unix times in microseconds"},
        {"# unread 1766431334050000 1152921504606846977 E_ACCESSDENIED\n",
         "the times are not two Unix times in microseconds"},
    };
    for (const BadLog& c : bad) {
        ScreenLog read = Read(Header);
        std::string error;
        const std::string text(c.text, strlen(c.text) - 1);
        EXPECT_FALSE(AddScreenLogText(&read, c.text, &error)) << text;
        EXPECT_EQ(error, "screen log line 2: cannot read the unread line '" + text + "': " + c.error);
    }
}

// A reader that goes on past a line it could not read reads what follows
// it, and the line no more.
TEST(ScreenLogText, ReadsOnAfterALineItCouldNotRead)
{
    ScreenLog log = Read(Header);
    std::string error;
    EXPECT_FALSE(AddScreenLogText(&log, "1766431334123456 3f2a9c01d4e5b677 PauseCode\n", &error));
    // The returned value tells whether the text was read. The error string still holds the message
    // of the refusal before, as the test does not clear it, so it must not be used to decide that.
    EXPECT_TRUE(AddScreenLogText(&log, "1766431334200012 91ab00ff00000000 StartCode\n", &error)) << error;
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].decoded.code, SeenStartCode);
    EXPECT_FALSE(AddScreenLogText(&log, "1766431334300012 91ab00ff00000001 PauseCode\n", &error));
    // The header, the refused line, the good line and this one make 4. A refused line that was not
    // counted would give 3, and one that was counted again on the next call would give 5. rfind
    // with position 0 matches only at the very start of the message.
    EXPECT_EQ(error.rfind("screen log line 4: ", 0), 0u) << "each line counted once: " << error;
}

// What a watcher writes is what k2vhost, the screen tests and the
// comparison of two watchers read back: every code, an unknown one with its
// colours, a stretched one with the code and its scale, and the summary.
TEST(ScreenLogWriter, EachWrittenLineReadsBackAsItWasWritten)
{
    // The fields that a code does not use stay empty, SeenNothing and 0. Only SeenUnknown carries
    // colours, and only SeenStretched carries a code with its scale.
    const struct {
        SeenCode code;
        const char* colours;
        SeenCode stretchedCode;
        uint32_t scalePercent;
    } cases[] = {
        {SeenNothing, "", SeenNothing, 0},
        {SeenStartCode, "", SeenNothing, 0},
        {SeenInterlaceCode, "", SeenNothing, 0},
        {SeenStopCode, "", SeenNothing, 0},
        {SeenUnknown, "blue blue green green yellow yellow yellow yellow green green", SeenNothing, 0},
        {SeenStretched, "", SeenStartCode, 150},
        {SeenStretched, "", SeenStopCode, 125},
        {SeenStretched, "", SeenInterlaceCode, 200},
    };
    std::string text = ScreenLogHeader("k2vhost watch", "primary by desktop duplication", 800, 20);
    std::vector<Decoded> written;
    for (const auto& c : cases) {
        Decoded decoded;
        decoded.code = c.code;
        decoded.colours = c.colours;
        decoded.stretchedCode = c.stretchedCode;
        decoded.scalePercent = c.scalePercent;
        // Each line is one microsecond after the last, so none goes back in time, which would
        // begin a new stretch. The hash begins with zeros on purpose: the writer has to pad it to
        // sixteen digits, because the reader refuses a shorter one.
        text += ScreenLogLine(1797964292481529 + int64_t(written.size()), 0x00ab00cd00ef0012ull, decoded);
        written.push_back(decoded);
    }
    // 21548 samples in 5.56 seconds are about 3875.5 a second. The gap has more decimals than the
    // log keeps, so that the rounding shows when it is read back.
    ScreenLogSummary summary;
    summary.samples = 21548;
    summary.seconds = 5.56;
    summary.perSecond = 3875.5;
    summary.worstGapMs = 37.46;
    text += ScreenLogSummaryLine(summary);

    const ScreenLog log = Read(text);
    // Both the program and the display hold spaces here, so the reader has to find where they end
    // by the header's own words, such as "display" and "width", and not at the first space.
    EXPECT_EQ(log.program, "k2vhost watch");
    EXPECT_EQ(log.display, "primary by desktop duplication");
    EXPECT_EQ(log.width, 800u);
    EXPECT_EQ(log.rows, 20u);
    ASSERT_EQ(log.lines.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(log.lines[i].atUs, 1797964292481529 + int64_t(i));
        EXPECT_EQ(log.lines[i].hash, 0x00ab00cd00ef0012ull);
        // The decoded results are compared whole with SameDecoded, so a code that came back right
        // but lost its colours or its scale fails too.
        EXPECT_TRUE(SameDecoded(log.lines[i].decoded, written[i])) << DecodedText(log.lines[i].decoded);
    }
    ASSERT_TRUE(log.summarised);
    EXPECT_EQ(log.summary.samples, 21548u);
    EXPECT_DOUBLE_EQ(log.summary.seconds, 5.56);
    EXPECT_DOUBLE_EQ(log.summary.perSecond, 3875.5);
    // 37.46 is written with one decimal as 37.5 and read back as that. The other figures above
    // have no more decimals than are written, so they return unchanged.
    EXPECT_DOUBLE_EQ(log.summary.worstGapMs, 37.5);
    // An X display's name may be empty when $DISPLAY is.
    const ScreenLog unnamed = Read(ScreenLogHeader("k2v_screen_watch", "", 1024, 20));
    EXPECT_EQ(unnamed.width, 1024u);
    EXPECT_EQ(unnamed.program, "k2v_screen_watch");
    EXPECT_EQ(unnamed.display, "");
}

// The header comes first, the summary last, and nothing else is a comment.
TEST(ScreenLogText, NamesALineOutOfPlace)
{
    // A summary as the first line is refused as a header that cannot be read, since at that place
    // nothing but a header is expected. The first case lacks only its clock.
    const char* const bad[] = {
        "# k2v_screen_watch display :5 width 1280 rows 20\n",
        "# samples 5123 seconds 5.00 rate 1024.6/s worst_gap_ms 8.7\n",
    };
    for (const char* text : bad) {
        ScreenLog log;
        std::string error;
        EXPECT_FALSE(AddScreenLogText(&log, text, &error)) << text;
        EXPECT_EQ(error.find("screen log line 1: cannot read the header"), 0u) << error;
    }
    const std::string expected = ": expected '# samples N seconds S rate R/s worst_gap_ms G'";
    // Once the header is read, a line that begins with # and is of no other known kind is tried as
    // the summary, so even a second header is refused with the summary's message. The messages are
    // std::string because they are joined at run time: BadLog's plain pointers would be left
    // pointing into destroyed temporaries.
    const std::pair<const char*, std::string> badAfterHeader[] = {
        {"# a comment\n", "screen log line 2: cannot read the summary '# a comment'" + expected},
        {"# samples 5123 seconds 5.00 rate 1024.6/s\n",
         "screen log line 2: cannot read the summary '# samples 5123 seconds 5.00 rate 1024.6/s'" + expected},
        {"# samples 5123 seconds 5.00 rate 1024.6/s worst_gap_ms 8.7 more\n",
         "screen log line 2: cannot read the summary '# samples 5123 seconds 5.00 rate 1024.6/s worst_gap_ms 8.7 more'" +
             expected},
        {"# samples 5123 seconds 5.00 rate 1024.6/s worst_gap_ms 8.7\n\n1766431334123456 3f2a9c01d4e5b677 nothing\n",
         "screen log line 4: '1766431334123456 3f2a9c01d4e5b677 nothing' after the summary, which ends the log"},
        {"# k2v_screen_watch display :5 width 1280 rows 20 clock realtime\n",
         "screen log line 2: cannot read the summary '# k2v_screen_watch display :5 width 1280 rows 20 clock "
         "realtime'" + expected},
        // The watch's length is added to its first time: no number that is none, or below zero.
        {"# samples 5123 seconds inf rate 1024.6/s worst_gap_ms 8.7\n",
         "screen log line 2: cannot read the summary '# samples 5123 seconds inf rate 1024.6/s worst_gap_ms 8.7'" +
             expected},
        {"# samples 5123 seconds nan rate 1024.6/s worst_gap_ms 8.7\n",
         "screen log line 2: cannot read the summary '# samples 5123 seconds nan rate 1024.6/s worst_gap_ms 8.7'" +
             expected},
        {"# samples 5123 seconds 5.00 rate inf/s worst_gap_ms 8.7\n",
         "screen log line 2: cannot read the summary '# samples 5123 seconds 5.00 rate inf/s worst_gap_ms 8.7'" +
             expected},
        {"# samples 5123 seconds 5.00 rate 1024.6/s worst_gap_ms nan\n",
         "screen log line 2: cannot read the summary '# samples 5123 seconds 5.00 rate 1024.6/s worst_gap_ms nan'" +
             expected},
        // A watch longer than a log's time line.
        {"# samples 5123 seconds 1152921504607.00 rate 1024.6/s worst_gap_ms 8.7\n",
         "screen log line 2: cannot read the summary '# samples 5123 seconds 1152921504607.00 rate 1024.6/s "
         "worst_gap_ms 8.7'" +
             expected},
        {"# samples -1 seconds 5.00 rate 1024.6/s worst_gap_ms 8.7\n",
         "screen log line 2: cannot read the summary '# samples -1 seconds 5.00 rate 1024.6/s worst_gap_ms 8.7'" +
             expected},
    };
    for (const auto& c : badAfterHeader) {
        ScreenLog log = Read(Header);
        std::string error;
        EXPECT_FALSE(AddScreenLogText(&log, c.first, &error)) << c.first;
        EXPECT_EQ(error, c.second);
    }
}

// A Windows FILETIME counts steps of 100 nanoseconds from the start of 1601, while the log counts
// microseconds from the start of 1970. The conversion takes away the distance between the two and
// divides by ten.
TEST(ScreenClock, FileTimeLandsOnTheUnixMicrosecond)
{
    // time() gives whole seconds and so may lag by almost one. The allowance of two seconds covers
    // that and the moment between the two calls.
    EXPECT_NEAR(double(UnixMicrosecondsNow()) / 1e6, double(time(nullptr)), 2.0);
    EXPECT_EQ(UnixMicrosecondsFromFileTime(116444736000000000ULL), 0);
    // The last digit is 700 nanoseconds: 17664313341234567 / 10 is 1766431334123456.7. It is cut
    // off, not rounded up to 457.
    EXPECT_EQ(UnixMicrosecondsFromFileTime(116444736000000000ULL + 17664313341234567ULL), 1766431334123456LL);
}

// The host reads the log while the watcher writes it, and the snapshots
// once at the end.
TEST(ScreenLogFile, ReadsOnlyWhatWasAddedAndTheSnapshotOfALine)
{
    const std::string logPath = ::testing::TempDir() + "k2v_screen_log_test.log";
    const std::string snapshotsPath = ::testing::TempDir() + "k2v_screen_log_test.rgb";
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before it is read. The second data line is cut after eleven digits of its hash, as a
    // watcher still writing would leave it.
    std::ofstream(logPath, std::ios::binary) << "# k2v_screen_watch display :5 width 2 rows 1 clock realtime\n"
                                             << "100 000000000000000a nothing\n200 00000000000";
    ScreenLog log;
    std::string error;
    ASSERT_TRUE(ReadScreenLogFile(logPath, &log, &error)) << error;
    EXPECT_EQ(log.lines.size(), 1u);
    // Opened to append, so the bytes already read stay where they are. The five digits 0000b
    // complete the hash of the line that was cut.
    std::ofstream(logPath, std::ios::binary | std::ios::app) << "0000b StartCode\n";
    // The same log is passed again, and reading goes on from where the last call stopped. Starting
    // over would meet the header a second time, which is refused once a header has been read.
    ASSERT_TRUE(ReadScreenLogFile(logPath, &log, &error)) << error;
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].decoded.code, SeenStartCode);

    // The header says 2 pixels by 1 row, and a pixel is three bytes, so a snapshot is 6 bytes and
    // these 12 are two of them. Snapshot 1 begins at byte 6 and holds a red pixel and then a green
    // one.
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 255, 0, 0, 0, 255, 0};
    std::ofstream(snapshotsPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof(bytes));
    std::vector<Rgb> pixels;
    ASSERT_TRUE(ReadSnapshot(snapshotsPath, log, 1, &pixels));
    ASSERT_EQ(pixels.size(), 2u);
    EXPECT_EQ(pixels[0].red, 255);
    EXPECT_EQ(pixels[1].green, 255);
    EXPECT_FALSE(ReadSnapshot(snapshotsPath, log, 2, &pixels));  // not written yet
    EXPECT_FALSE(ReadSnapshot(snapshotsPath + ".missing", log, 0, &pixels));
    EXPECT_FALSE(ReadSnapshot(snapshotsPath, ScreenLog(), 0, &pixels)) << "a log without its header has no size";
    EXPECT_FALSE(KeptSnapshot(std::vector<Rgb>(6), ScreenLog(), 0, &pixels)) << "a log without its header has no size";
    EXPECT_FALSE(ReadScreenLogFile(logPath + ".missing", &log, &error));
    EXPECT_EQ(error, "cannot read the screen log " + logPath + ".missing");
}

// A header's size asks no memory of its own: the snapshot of a log whose
// rows are 4294967295 pixels wide and as many high is read only if the file
// holds it (the reader allocated the 55 exabytes first), and on 32 bits
// such a size does not wrap to a small one.
TEST(ScreenLogFile, ASnapshotLargerThanTheFileIsNotRead)
{
    const std::string snapshotsPath = ::testing::TempDir() + "k2v_screen_log_large.rgb";
    // 300 bytes are 100 pixels, exactly one snapshot of the 10 by 10 log further down.
    std::ofstream(snapshotsPath, std::ios::binary) << std::string(300, '\x7f');
    // The size does not fit the usual arithmetic: the pixel count just fits in 64 bits, but three
    // times it, in bytes, does not. In 32 bits the pixel count itself wraps to 1, which a file of
    // 100 pixels would seem to hold.
    const ScreenLog log = Read("# k2v_screen_watch display :5 width 4294967295 rows 4294967295 clock realtime\n"
                               "100 000000000000000a nothing\n");
    std::vector<Rgb> pixels;
    EXPECT_FALSE(ReadSnapshot(snapshotsPath, log, 0, &pixels));
    EXPECT_FALSE(KeptSnapshot(std::vector<Rgb>(100), log, 0, &pixels));
    // Both refusals must leave the caller's vector as it was, so the size has to be checked before
    // anything is allocated.
    EXPECT_TRUE(pixels.empty());

    const ScreenLog small = Read("# k2v_screen_watch display :5 width 10 rows 10 clock realtime\n");
    // This log has no data lines yet. Its header's size alone places snapshot 0, and the file's
    // 300 bytes are just enough for it.
    EXPECT_TRUE(ReadSnapshot(snapshotsPath, small, 0, &pixels));
    EXPECT_EQ(pixels.size(), 100u);
    // Snapshot 1 would begin at byte 300, where the file ends.
    EXPECT_FALSE(ReadSnapshot(snapshotsPath, small, 1, &pixels));
}

// An input's header reads back with every field as written, whatever its
// URL holds, its resolution left out when its frame rate is unknown; the
// headers of the screens' watches, as logs of before have them, still read,
// with no input; and a header with a field amiss is refused.
TEST(ScreenLogHeader, AnInputsHeaderReadsBackAndTheScreensStillRead)
{
    // frameUs is the length of a frame rounded to a microsecond: 60 a second is 16666.67, so
    // 16667, and 30000/1001 is 33366.67, so 33367. An unknown rate has 0. The second URL holds
    // spaces and the words "width 5", so a reader that took the first " width " for the field
    // would cut the URL short.
    const struct {
        const char* url;
        const char* format;
        const char* pixelFormat;
        uint32_t width, height;
        const char* frameRate;
        int64_t frameUs;
    } inputs[] = {
        {"/dev/video0", "video4linux2,v4l2", "yuyv422", 1920, 1080, "60", 16667},
        {"/home/site/a recording width 5.mkv", "matroska,webm", "yuvj422p", 1280, 720, "30000/1001", 33367},
        {":99", "x11grab", "bgr0", 800, 600, "unknown", 0},
    };
    for (const auto& c : inputs) {
        WatchedInput input;
        input.url = c.url;
        input.format = c.format;
        input.pixelFormat = c.pixelFormat;
        input.width = c.width;
        input.height = c.height;
        input.frameRate = c.frameRate;
        input.frameUs = c.frameUs;
        const std::string header = InputLogHeader("k2v_screen_watch", input, 20);
        // An unknown rate leaves the field out instead of writing a 0, which the reader refuses in
        // the bad headers below.
        EXPECT_EQ(header.find("resolution_us") != std::string::npos, c.frameUs > 0) << header;
        const ScreenLog log = Read(header + "1797964292481529 00ab00cd00ef0012 StartCode\n");
        EXPECT_EQ(log.width, c.width) << header;
        EXPECT_EQ(log.rows, 20u) << header;
        EXPECT_EQ(log.input.url, c.url);
        EXPECT_EQ(log.input.format, c.format);
        EXPECT_EQ(log.input.pixelFormat, c.pixelFormat);
        EXPECT_EQ(log.input.height, c.height);
        EXPECT_EQ(log.input.frameRate, c.frameRate);
        EXPECT_EQ(log.input.frameUs, c.frameUs);
        EXPECT_EQ(log.program, "k2v_screen_watch");
        // A header names either an input or a display, so for an input the display stays empty.
        // The loop below checks the other way round, that a screen's header leaves the input
        // empty.
        EXPECT_EQ(log.display, "") << header;
        EXPECT_EQ(log.lines.size(), 1u);
    }
    for (const char* header : {"# k2v_screen_watch display :5 width 1280 rows 20 clock realtime\n",
                               "# k2vhost watch display primary width 800 rows 20 clock realtime\n",
                               "# k2vhost watch display desktop duplication width 800 rows 20 clock realtime\n"}) {
        const ScreenLog log = Read(header);
        EXPECT_GT(log.width, 0u) << header;
        EXPECT_TRUE(log.input.url.empty()) << header;
        EXPECT_EQ(log.input.frameUs, 0) << header;
    }
    // Each header is one step away from a good one: a field missing, empty, of the wrong name, or
    // out of its place. resolution_us belongs to inputs only and may not be 0, and the hash is the
    // last field, with one name after it.
    const char* const bad[] = {
        "# k2v_screen_watch input :1 input_format x11grab pixel_format bgr0 size 800x600 width 800 rows 20 clock "
        "realtime\n",  // no frame rate
        "# k2v_screen_watch input input_format x11grab pixel_format bgr0 size 800x600 frame_rate 60 width 800 rows 20 "
        "clock realtime\n",  // no URL
        "# k2v_screen_watch input  input_format x11grab pixel_format bgr0 size 800x600 frame_rate 60 width 800 rows "
        "20 clock realtime\n",  // a URL of nothing
        "# k2v_screen_watch input :1 input_format x11grab pixel_format bgr0 size 800x600 frame_rate 60 width 800 rows "
        "20 clock realtime resolution_us 0\n",
        "# k2v_screen_watch display :1 width 800 rows 20 clock realtime resolution_us 16667\n",
        "# k2v_screen_watch width 800 rows 20 clock realtime\n",
        "# k2v_screen_watch display :1 width 800 rows 20 clock realtime hash\n",
        "# k2v_screen_watch display :1 width 800 rows 20 clock realtime hash xxh3 more\n",
        "# k2v_screen_watch display :1 width 800 rows 20 clock realtime crc xxh3\n",
        "# k2v_screen_watch input :1 input_format x11grab pixel_format bgr0 size 800x600 frame_rate 60 width 800 rows "
        "20 clock realtime hash xxh3 resolution_us 16667\n",  // the hash comes last
    };
    for (const char* header : bad) {
        ScreenLog log;
        std::string error;
        EXPECT_FALSE(AddScreenLogText(&log, header, &error)) << header;
        EXPECT_NE(error.find("cannot read the header"), std::string::npos) << error;
    }
}

// A header names the hash its watch gave the captured rows; a log from
// before it was named reads as hashed with FNV-1a. What the writers write
// names the hash the sources give, XXH3, and reads back so.
TEST(ScreenLogHeader, NamesTheHashOfTheRows)
{
    const struct {
        const char* header;
        const char* hash;
    } cases[] = {
        {"# k2v_screen_watch display :5 width 1280 rows 20 clock realtime\n", "fnv1a"},
        {"# k2v_screen_watch display :5 width 1280 rows 20 clock realtime hash xxh3\n", "xxh3"},
        {"# k2v_screen_watch input :1 input_format x11grab pixel_format bgr0 size 800x600 frame_rate 60 width 800 "
         "rows 32 clock realtime resolution_us 16667 hash xxh3\n",
         "xxh3"},
        {"# k2v_screen_watch input :1 input_format x11grab pixel_format bgr0 size 800x600 frame_rate unknown "
         "width 800 rows 32 clock realtime hash xxh3\n",
         "xxh3"},
    };
    // A header without the field still gets a name, fnv1a, so code that compares the hashes of two
    // logs can tell them apart without a special case for an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.header).hash, c.hash) << c.header;
    WatchedInput input;
    input.url = "cable.mkv";
    input.format = "matroska,webm";
    input.pixelFormat = "yuvj422p";
    input.width = 800;
    input.height = 600;
    input.frameRate = "60";
    input.frameUs = 16667;
    for (const std::string& written : {ScreenLogHeader("k2v_screen_watch", ":5", 800, 20),
                                       InputLogHeader("k2v_screen_watch", input, 32)}) {
        // The newline in the text searched for pins the hash as the header's last field, for a
        // screen and for an input alike.
        EXPECT_NE(written.find(std::string(" hash ") + RowsHashName + "\n"), std::string::npos) << written;
        EXPECT_EQ(Read(written).hash, RowsHashName) << written;
    }
    // The frame's length is still read when the hash follows it on the line.
    EXPECT_EQ(Read(InputLogHeader("k2v_screen_watch", input, 32)).input.frameUs, 16667);
}

// The rows' hash is XXH3, each piece seeded with the hash so far: the empty
// input's hash is XXH3's own, equal rows hash alike and one byte changes it.
TEST(RowsHash, IsXxh3OverEachPiece)
{
    EXPECT_STREQ(RowsHashName, "xxh3");
    // Null is a valid pointer here because the length is 0: adding no bytes to the start must give
    // XXH3's own value for an empty input.
    EXPECT_EQ(AddToRowsHash(RowsHashStart, nullptr, 0), 0x2D06800538D394C2ull);
    std::vector<Rgb> band(1920 * 32, Rgb{255, 0, 0}), same = band;
    EXPECT_EQ(RgbRowsHash(band), RgbRowsHash(same));
    // Row 31, column 1919 is pixel 61439, the last of the band's 61440. A hash that left out the
    // end of the rows would not see this change.
    same[1920 * 31 + 1919].blue = 1;
    EXPECT_NE(RgbRowsHash(band), RgbRowsHash(same));
    const uint8_t bytes[] = {1, 2, 3, 4};
    EXPECT_EQ(AddToRowsHash(AddToRowsHash(RowsHashStart, bytes, 2), bytes + 2, 2),
              AddToRowsHash(AddToRowsHash(RowsHashStart, bytes, 2), bytes + 2, 2));
    // The hash so far is the seed of the next piece, so the order of the pieces counts: 1 2 and
    // then 3 4 differs from 3 4 and then 1 2. Rows must therefore be added in the same order
    // wherever hashes are compared.
    EXPECT_NE(AddToRowsHash(AddToRowsHash(RowsHashStart, bytes, 2), bytes + 2, 2),
              AddToRowsHash(AddToRowsHash(RowsHashStart, bytes + 2, 2), bytes, 2));
}

}  // namespace

namespace {

// A header for an input 4 pixels wide whose log keeps 2 rows, so a snapshot is 8 pixels until a
// break changes the width. With the default empty reason it is a single line, which the line
// numbers in the last test rely on.
std::string InputHeader(const std::string& cannotCarry = "")
{
    WatchedInput input;
    input.url = "joined.ts";
    input.format = "mpegts";
    input.pixelFormat = "yuv420p";
    input.width = 4;
    input.height = 240;
    input.frameRate = "30";
    input.frameUs = 33333;
    input.cannotCarryCode = cannotCarry;
    return InputLogHeader("k2v_screen_watch", input, 2);
}

// The time doubles as the hash, so lines at different times have different hashes. 2999, for
// example, is written as 0000000000000bb7.
std::string Line(int64_t atUs, SeenCode code)
{
    Decoded decoded;
    decoded.code = code;
    return ScreenLogLine(atUs, uint64_t(atUs), decoded);
}

}  // namespace

// The writer's breaks read back as stretches: a clock break, a new size, and
// both at once; each line's rows as wide as its stretch, each snapshot after
// the last's pixels; no run goes on across a break, though the code is the
// same on both sides. An older log whose time goes back begins a stretch
// there, named by nothing.
TEST(ScreenLogStretches, EachBreakBeginsAStretchAtItsLine)
{
    // Each break carries the time of the data line after it, as the reader demands. The two breaks
    // at 5000 describe one place and must make one stretch. The line at 1500 comes after one at
    // 5000 with no break written between them, as in an older log.
    const std::string text = InputHeader("the pixel format gray has no chroma: ...") + Line(1000, SeenNothing) +
                             Line(2000, SeenStartCode) + ClockBreakLine(3000, -2470000) + Line(3000, SeenStartCode) +
                             FrameSizeLine(4000, 8, 480) + Line(4000, SeenStartCode) +
                             ClockBreakLine(5000, 95443717688) +
                             FrameSizeLine(5000, 2, 240) + Line(5000, SeenNothing) + Line(1500, SeenNothing) +
                             Line(1600, SeenNothing);
    const ScreenLog log = Read(text);
    EXPECT_EQ(log.input.cannotCarryCode, "the pixel format gray has no chroma: ...");
    ASSERT_EQ(log.lines.size(), 7u);
    // The lines before the first break have no entry. A size of 0 by 0 means that the break gave
    // none and the width before it holds on. The last entry is worked out from the times alone:
    // 1500 - 5000 is -3500, and named is false because no break line stands there.
    const struct {
        size_t firstLine;
        int64_t atUs;
        bool clockBroke;
        int64_t jumpUs;
        bool named;
        uint32_t width, height;
    } stretches[] = {
        {2, 3000, true, -2470000, true, 0, 0},
        {3, 4000, false, 0, true, 8, 480},
        {4, 5000, true, 95443717688, true, 2, 240},
        {5, 1500, true, -3500, false, 0, 0},
    };
    ASSERT_EQ(log.breaks.size(), std::size(stretches));
    for (size_t i = 0; i < log.breaks.size(); ++i) {
        SCOPED_TRACE(i);
        const ScreenStretch& read = log.breaks[i];
        EXPECT_EQ(read.firstLine, stretches[i].firstLine);
        EXPECT_EQ(read.atUs, stretches[i].atUs);
        EXPECT_EQ(read.clockBroke, stretches[i].clockBroke);
        EXPECT_EQ(read.clockJumpUs, stretches[i].jumpUs);
        EXPECT_EQ(read.named, stretches[i].named);
        EXPECT_EQ(read.width, stretches[i].width);
        EXPECT_EQ(read.height, stretches[i].height);
        // Compares addresses: StretchOf returns a pointer to the log's own entry and not to a
        // copy, so it is good only while that log and its breaks stay unchanged.
        EXPECT_EQ(StretchOf(log, read.firstLine), &read);
    }
    const uint32_t widths[] = {4, 4, 4, 8, 2, 2, 2};
    uint64_t pixel = 0;
    for (size_t i = 0; i < log.lines.size(); ++i) {
        EXPECT_EQ(log.lines[i].width, widths[i]) << i;
        EXPECT_EQ(log.lines[i].snapshotPixel, pixel) << i;
        pixel += widths[i] * 2;
    }
    // Null stands for the first stretch, which no break began, so a caller has to check before
    // using the pointer.
    EXPECT_EQ(StretchOf(log, 1), nullptr);
    EXPECT_EQ(EndOfRun(log, 1), 2u) << "the start code's run ends at the clock break";
    EXPECT_EQ(EndOfRun(log, 2), 3u) << "and at the new size";
    // The end is the number of the line after the last one. It is found for the first stretch too,
    // which has no entry, and for the last stretch it is the number of lines, 7.
    EXPECT_EQ(EndOfStretch(log, 0), 2u);
    EXPECT_EQ(EndOfStretch(log, 5), 7u);
    EXPECT_EQ(EndOfRun(log, 5), 7u);

    // Each snapshot of its own width, from where it begins.
    std::vector<Rgb> kept(static_cast<size_t>(pixel));
    // Each pixel's red is its own position. With 52 pixels no value repeats, so the first pixel of
    // a snapshot tells where it was taken from.
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = {uint8_t(i), 0, 0};
    std::vector<Rgb> pixels;
    ASSERT_TRUE(KeptSnapshot(kept, log, 3, &pixels));
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels.front().red, 24);
    ASSERT_TRUE(KeptSnapshot(kept, log, 6, &pixels));
    EXPECT_EQ(pixels.size(), 4u);
    // The last snapshot covers pixels 48 to 51, so with one pixel fewer it is incomplete and is
    // refused, not returned short.
    EXPECT_FALSE(KeptSnapshot(std::vector<Rgb>(kept.begin(), kept.end() - 1), log, 6, &pixels));
}

// A break out of its place, or not in its form, is named with its line.
TEST(ScreenLogStretches, NamesABreakOutOfItsPlace)
{
    const std::string start = InputHeader() + Line(1000, SeenNothing);
    // A break waits for the data line that begins its stretch. Until then only another break at
    // the same time may follow, so another time or a summary is refused. A jump may be negative,
    // as the clock can go back, but its size has a limit: 2^60 + 1 is refused here as it is for a
    // time.
    const BadLog bad[] = {
        {"# clock_break at_us 3000 jump_us -5\n2999 0000000000000bb7 nothing\n",
         "screen log line 4: the line after a break is at 2999, the break at 3000"},
        {"# clock_break at_us 3000 jump_us -5\n# frame_size 8x480 at_us 3001\n",
         "screen log line 4: the break '# frame_size 8x480 at_us 3001' is at another time than the one before it"},
        {"# clock_break at_us 3000 jump_us -5\n# samples 2 seconds 0.00 rate 1.0/s worst_gap_ms 1.0\n",
         "screen log line 4: the summary comes after a break that begins no stretch"},
        {"# clock_break at_us 3000\n",
         "screen log line 3: cannot read the break '# clock_break at_us 3000': expected '# clock_break at_us TIME "
         "jump_us MICROSECONDS'"},
        {"# clock_break at_us 3000 jump_us 1152921504606846977\n",
         "screen log line 3: cannot read the break '# clock_break at_us 3000 jump_us 1152921504606846977': expected "
         "'# clock_break at_us TIME jump_us MICROSECONDS'"},
        {"# frame_size 0x480 at_us 3000\n",
         "screen log line 3: cannot read the break '# frame_size 0x480 at_us 3000': expected '# frame_size "
         "WIDTHxHEIGHT at_us TIME'"},
        {"# frame_size 640x480 at_us 3000 more\n",
         "screen log line 3: cannot read the break '# frame_size 640x480 at_us 3000 more': expected '# frame_size "
         "WIDTHxHEIGHT at_us TIME'"},
        {"# clock_break at_us 3000 jump_us -5 more\n",
         "screen log line 3: cannot read the break '# clock_break at_us 3000 jump_us -5 more': more than a break's "
         "fields"},
        {"# cannot_carry_code the pixel format gray has no chroma\n",
         "screen log line 3: '# cannot_carry_code the pixel format gray has no chroma' does not come straight "
         "after an input's header"},
    };
    for (const BadLog& c : bad) {
        SCOPED_TRACE(c.text);
        ScreenLog log;
        std::string error;
        // The header, the data line and the case go in as one text, so the refusal has to name the
        // right line within a single call.
        EXPECT_FALSE(AddScreenLogText(&log, start + c.text, &error));
        EXPECT_EQ(error, c.error);
    }
    // Nor on a screen's log, which has no input.
    ScreenLog screen;
    std::string error;
    EXPECT_FALSE(AddScreenLogText(&screen, std::string(Header) + "# cannot_carry_code gray\n", &error));
    EXPECT_EQ(error, "screen log line 2: '# cannot_carry_code gray' does not come straight after an input's header");
}
