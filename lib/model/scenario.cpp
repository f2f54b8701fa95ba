/*
 * Turns scenario text into a list of calls, one line at a time. ReadScenario cuts the comment off
 * a line, skips it if nothing is left, and has ReadLine split the rest into words and check them
 * against the export table. The first bad line ends the reading, and its message gets the line
 * number put in front. DefaultScenario is text in the same format and needs the same reading.
 */
#include "model/scenario.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>

#include <sstream>

#include "model/host_exports.h"

const char DefaultScenario[] =
    "# slot 0 from initialisation to deinitialisation\n"
    "K2V_DDPostInitialize 0\n"
    "K2V_DDPreStart 0\n"
    "K2V_DDPostStart 0\n"
    "# two frames\n"
    "K2V_DDPreQueue 0\nK2V_DDPostQueue 0\nK2V_DDPreDisplay 0\nK2V_DDPostDisplay 0\n"
    "K2V_DDPreQueue 0\nK2V_DDPostQueue 0\nK2V_DDPreDisplay 0\nK2V_DDPostDisplay 0\n"
    "K2V_DDPrePause 0\n"
    "K2V_DDPostPause 0\n"
    "K2V_DDPreStart 0\n"
    "K2V_DDPostStart 0\n"
    "# two more frames: the start code was shown at the first display already\n"
    "K2V_DDPreQueue 0\nK2V_DDPostQueue 0\nK2V_DDPreDisplay 0\nK2V_DDPostDisplay 0\n"
    "K2V_DDPreQueue 0\nK2V_DDPostQueue 0\nK2V_DDPreDisplay 0\nK2V_DDPostDisplay 0\n"
    "K2V_DDPreDeinitialize 0\n"
    "# the interlace commands, in a popup window of their own\n"
    "K2V_DDInterlaceStart 0\n"
    "K2V_DDInterlaceStop 0\n"
    "K2V_DDInterlaceReversed 0 1\n";

namespace {

// Decimal, or hex after 0x; a leading zero does not make it octal.
bool ReadNumber(const std::string& word, uint32_t* value)
{
    // "0x" alone has two characters and so counts as decimal; strtoull then stops at the x and the
    // word is refused.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* digits = word.c_str() + (hex ? 2 : 0);
    // strtoull would skip leading spaces and take a sign, so the first character must be a digit
    // already.
    if (!(hex ? isxdigit(static_cast<unsigned char>(digits[0])) : isdigit(static_cast<unsigned char>(digits[0]))))
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = strtoull(digits, &end, hex ? 16 : 10);
    // errno catches what overflows 64 bits, the last test what fits there but not in 32:
    // 4294967296 is refused by the latter.
    if (errno != 0 || *end != '\0' || number > 0xFFFFFFFFull)
        return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

std::string WithoutComment(const std::string& line)
{
    const size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

bool ReadLine(const std::string& line, ScenarioCall* call, std::string* problem)
{
    // Extraction splits at any white space, a carriage return included, and leaves the strings of
    // missing words empty, which the tests below rely on.
    std::istringstream words(line);
    std::string name, slot, third, extra;
    words >> name >> slot >> third >> extra;

    call->exportId = FindExport(name.c_str());
    if (call->exportId < 0) {
        *problem = "'" + name + "' is not one of the sixteen exports";
        return false;
    }
    if (slot.empty()) {
        *problem = name + " needs a slot";
        return false;
    }
    if (!ReadNumber(slot, &call->slot)) {
        *problem = "slot '" + slot + "' is not a number from 0 to 0xFFFFFFFF";
        return false;
    }
    // Set before the early return, so that a line without a third word still yields a defined
    // value.
    call->third = 0;
    if (third.empty())
        return true;
    if (HostExports[call->exportId].kind != ReversedCommand) {
        *problem = name + " takes nothing after the slot, found '" + third + "'";
        return false;
    }
    if (!ReadNumber(third, &call->third)) {
        *problem = "third argument '" + third + "' is not a number from 0 to 0xFFFFFFFF";
        return false;
    }
    if (!extra.empty()) {
        *problem = name + " takes the slot and one argument, found '" + extra + "' besides";
        return false;
    }
    return true;
}

}  // namespace

bool ReadScenario(const std::string& text, std::vector<ScenarioCall>* calls, std::string* error)
{
    calls->clear();
    std::istringstream lines(text);
    std::string line;
    // The number also counts comments and blank lines, so it matches what an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string content = WithoutComment(line);
        if (content.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        ScenarioCall call;
        std::string problem;
        if (!ReadLine(content, &call, &problem)) {
            *error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
        call.line = number;
        calls->push_back(call);
    }
    if (calls->empty()) {
        *error = "the scenario holds no call";
        return false;
    }
    return true;
}
