// The one form every program's command line is read and refused in
// (lib/command_line): which texts each check takes as a value, and what a
// table says and returns for --help, a good command line and each kind of
// bad one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_line.h"

namespace {

// What a check says of `text`: empty when it takes it.
std::string Checked(const CLI::Validator& check, std::string text)
{
    // The text is taken by value because a CLI::Validator may rewrite the string it is given.
    return check(text);
}

// Number is stricter than strtod, which would take " 5", "0x10", "inf" and "nan" and read "5s" as
// 5. The second argument of NumberFrom shuts out the bound itself, and that of WholeNumber lets in
// a minus sign, though not one without digits.
TEST(CommandLine, EachCheckTakesItsValuesAndNamesWhatIsWrongWithTheRest)
{
    const struct {
        CLI::Validator check;
        const char* text;
        const char* says;  // empty: taken
    } cases[] = {
        {Number, "2.5", ""},
        {Number, "-0.25", ""},
        {Number, "+3", ""},
        {Number, "1e3", ""},
        {Number, "", "'' is not a number"},
        {Number, "abc", "'abc' is not a number"},
        {Number, "5s", "'5s' is not a number"},
        {Number, " 5", "' 5' is not a number"},
        {Number, "0x10", "'0x10' is not a number"},
        {Number, "inf", "'inf' is not a number"},
        {Number, "nan", "'nan' is not a number"},
        {Number, "1e999", "'1e999' is not a number"},
        {NumberFrom(10), "10", ""},
        {NumberFrom(10), "9.5", "'9.5' is not at least 10"},
        {NumberFrom(0, true), "0", "'0' is not more than 0"},
        {NumberFrom(0, true), "0.001", ""},
        {WholeNumber(), "12", ""},
        {WholeNumber(), "-12", "'-12' is not a whole number"},
        {WholeNumber(), "1.0", "'1.0' is not a whole number"},
        {WholeNumber(true), "-12", ""},
        {WholeNumber(true), "-", "'-' is not a whole number"},
        {OneOf({"screen", "host-reads"}), "screen", ""},
        {OneOf({"screen", "host-reads"}), "Screen", "'Screen' is not one of screen, host-reads"},
    };
    for (const auto& value : cases)
        EXPECT_EQ(Checked(value.check, value.text), value.says) << "'" << value.text << "'";
}

// `status` stays -1 unless ReadCommandLine sets it.
struct Read {
    bool goesOn = false;
    int status = -1;
    std::string out, errors;
    double seconds = 0;
    std::string name;
};

// A small table: --seconds N (more than 0), --name TEXT, one positional.
Read ReadWith(const std::vector<std::string>& arguments)
{
    // The name given here opens every refusal the tests expect.
    CLI::App app("", "k2vtool");
    PrepareTable(app, "usage: k2vtool [--seconds N] [--name TEXT] FILE\n", "Reads a file.\n");
    app.footer(ExitStatusText({{0, "read"}, {2, "a bad command line"}}));
    // The options are bound to these fields and to `file`, so parsing writes straight into them;
    // both must live until ReadCommandLine returns.
    Read read;
    std::string file;
    app.add_option("--seconds", read.seconds, "how long")->type_name("N")->check(NumberFrom(0, true));
    app.add_option("--name", read.name, "a name")->type_name("TEXT");
    app.add_option("FILE", file, "the file")->required();
    // GoogleTest allows one capture of each stream at a time, so both are collected below before
    // the next call can start its own.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    read.goesOn = ReadCommandLine(app, arguments, &read.status);
    read.out = testing::internal::GetCapturedStdout();
    read.errors = testing::internal::GetCapturedStderr();
    return read;
}

// A refusal is one line on the error stream and nothing on the output. The missing value is called
// N after the option's type name, and --second is refused, not taken as short for --seconds.
TEST(CommandLine, ABadCommandLineIsRefusedInOneLineNamingTheOption)
{
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"f", "--seconds", "abc"}, "k2vtool: --seconds: 'abc' is not a number\n"},
        {{"f", "--seconds", "-1"}, "k2vtool: --seconds: '-1' is not more than 0\n"},
        {{"f", "--seconds"}, "k2vtool: --seconds: 1 required N missing\n"},
        {{"f", "--second", "1"}, "k2vtool: --second: not an option\n"},
        {{"f", "g"}, "k2vtool: g: an argument it does not take\n"},
        {{"--name", "x"}, "k2vtool: FILE is required\n"},
    };
    for (const auto& refused : cases) {
        // Puts the arguments of the failing case in the message, as the cases have no names.
        SCOPED_TRACE(testing::PrintToString(refused.arguments));
        const Read read = ReadWith(refused.arguments);
        EXPECT_FALSE(read.goesOn);
        EXPECT_EQ(read.status, CommandLineRefused);
        EXPECT_EQ(read.errors, refused.says);
        EXPECT_EQ(read.out, "");
    }
}

// Covers both ways of giving a value, apart and after an equals sign; the later 2.5 replaces the
// 1. The -x after --name is taken as its value although it looks like an option.
TEST(CommandLine, AGoodCommandLineGoesOnWithItsValuesTheLastOfARepeatedOption)
{
    const Read read = ReadWith({"--seconds", "1", "/tmp/f", "--seconds=2.5", "--name", "-x"});
    EXPECT_TRUE(read.goesOn) << read.errors;
    EXPECT_EQ(read.seconds, 2.5);
    EXPECT_EQ(read.name, "-x");
    EXPECT_EQ(read.out + read.errors, "");
}

// Help wins over the errors on the same line: abc is no number and FILE is missing, yet nothing is
// refused.
TEST(CommandLine, HelpPrintsTheUsageFromTheTableAndExitsWithZero)
{
    const Read read = ReadWith({"--seconds", "abc", "--help"});
    EXPECT_FALSE(read.goesOn);
    EXPECT_EQ(read.status, CommandLineHelped);
    EXPECT_EQ(read.errors, "");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with the usage.
    EXPECT_EQ(read.out.rfind("usage: k2vtool [--seconds N] [--name TEXT] FILE\nReads a file.\n", 0), 0u) << read.out;
    // The spaces around each name keep a row from being found in the usage line, where the options
    // stand in brackets.
    for (const char* row : {"  --help ", "  --seconds N ", "  --name TEXT ", "  FILE ", "    2  a bad command line\n"})
        EXPECT_NE(read.out.find(row), std::string::npos) << row << " is not in\n" << read.out;
}

}  // namespace
