#pragma once
// A program's options, read from its one CLI11 table, and the one form in
// which every program refuses a command line: a line on standard error
//
//   PROGRAM: OPTION: WHAT IS WRONG      (k2v_screen_watch: --seconds: 'abc' is not a number)
//
// and exit status 2. --help prints the usage, made from the same table, on
// standard output, and exits with 0.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

enum : int {
    CommandLineHelped = 0,   // --help: the usage printed
    CommandLineRefused = 2,  // a bad option, value or argument
};

// The usage as the program writes it (its synopsis lines first), then the
// table's options and the footer; CLI11's own usage line would say less.
class UsageFormatter : public CLI::Formatter {
public:
    explicit UsageFormatter(std::string synopsis) : synopsis_(std::move(synopsis)) {}

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override
    {
        return synopsis_ + make_description(app) + make_positionals(app) + make_groups(app, mode) +
               make_footer(app);
    }

private:
    std::string synopsis_;
};

// A table named for the program as its messages name it, with --help alone
// as its help flag (no -h: no program here has short options), whose usage
// starts with `synopsis`. Arguments it does not know are kept for
// ReadCommandLine to name in the common form.
inline void PrepareTable(CLI::App& app, const std::string& synopsis, const std::string& description)
{
    app.set_help_flag("--help", "prints this usage and exits");
    app.formatter(std::make_shared<UsageFormatter>(synopsis));
    app.description(description);
    app.allow_extras();
    // A path is a path: CLI11 would read /x on Windows as an option.
    app.allow_windows_style_options(false);
    // An option given twice is taken as given last, as before the table.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(30);
}

inline void RefuseCommandLine(const CLI::App& app, const std::string& what)
{
    fprintf(stderr, "%s: %s\n", app.get_name().c_str(), what.c_str());
}

// `arguments` in their order, without the program's (or the mode's) name.
// True when the program goes on; false when it is to exit with *status:
// CommandLineHelped after --help, CommandLineRefused after the message.
inline bool ReadCommandLine(CLI::App& app, std::vector<std::string> arguments, int* status)
{
    // --help anywhere is answered, whatever else is wrong: CLI11 checks
    // the values before it looks for it.
    if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end()) {
        fputs(app.help().c_str(), stdout);
        fflush(stdout);
        *status = CommandLineHelped;
        return false;
    }
    std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
    try {
        app.parse(arguments);
    } catch (const CLI::ParseError& error) {
        RefuseCommandLine(app, error.what());
        *status = CommandLineRefused;
        return false;
    }
    for (const std::string& extra : app.remaining()) {
        RefuseCommandLine(app, extra + (extra[0] == '-' ? ": not an option" : ": an argument it does not take"));
        *status = CommandLineRefused;
        return false;
    }
    return true;
}

inline bool ReadCommandLine(CLI::App& app, int argc, char** argv, int* status)
{
    return ReadCommandLine(app, std::vector<std::string>(argv + 1, argv + argc), status);
}

// The values' checks, each saying what is wrong with the value as CLI11
// prefixes it with the option's name. A check's description is empty: the
// usage says what each option takes.

// A decimal number, with a sign, a fraction or an exponent where need be;
// no space, hex, inf or nan, which strtod takes too.
inline bool ReadNumber(const std::string& text, double* number)
{
    char* end = nullptr;
    *number = strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && isfinite(*number) &&
           text.find_first_not_of("+-.0123456789eE") == std::string::npos;
}

inline std::string NotANumber(const std::string& text)
{
    return "'" + text + "' is not a number";
}

const CLI::Validator Number(
    [](std::string& text) {
        double number = 0;
        return ReadNumber(text, &number) ? std::string() : NotANumber(text);
    },
    "");

// A number of `least` or more; more than `least` alone when `above`.
inline CLI::Validator NumberFrom(double least, bool above = false)
{
    return CLI::Validator(
        [least, above](std::string& text) {
            double number = 0;
            if (!ReadNumber(text, &number))
                return NotANumber(text);
            if (above ? number > least : number >= least)
                return std::string();
            char bound[64];
            snprintf(bound, sizeof(bound), "%s %g", above ? "more than" : "at least", least);
            return "'" + text + "' is not " + bound;
        },
        "");
}

// Digits alone, with a minus sign first when `signedToo`.
inline CLI::Validator WholeNumber(bool signedToo = false)
{
    return CLI::Validator(
        [signedToo](std::string& text) {
            const size_t first = signedToo && !text.empty() && text[0] == '-' ? 1 : 0;
            const bool whole =
                text.size() > first && text.find_first_not_of("0123456789", first) == std::string::npos;
            return whole ? std::string() : "'" + text + "' is not a whole number";
        },
        "");
}

// One of the names, said in the message.
// `alsoTaken`: names still read but no longer listed (an old name of one).
inline CLI::Validator OneOf(const std::vector<std::string>& names, const std::vector<std::string>& alsoTaken = {})
{
    return CLI::Validator(
        [names, alsoTaken](std::string& text) {
            if (std::find(names.begin(), names.end(), text) != names.end() ||
                std::find(alsoTaken.begin(), alsoTaken.end(), text) != alsoTaken.end())
                return std::string();
            std::string list;
            for (const std::string& name : names)
                list += (list.empty() ? "" : ", ") + name;
            return "'" + text + "' is not one of " + list;
        },
        "");
}

// The exit statuses as the usage's footer lists them.
struct ExitStatusLine {
    int status;
    const char* meaning;
};

inline std::string ExitStatusRow(int status, const char* meaning)
{
    char number[16];
    snprintf(number, sizeof(number), "  %3d  ", status);
    return number + std::string(meaning) + "\n";
}

inline std::string ExitStatusText(std::initializer_list<ExitStatusLine> lines)
{
    std::string text = "\nExit status:\n";
    for (const ExitStatusLine& line : lines)
        text += ExitStatusRow(line.status, line.meaning);
    return text;
}
