// Reading the suite's INI profile files: values by section and key, numbers, and the
// programs that stand for the spreadsheet and the word processor.
#include "corvane/profile.h"

#include <strings.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "corvane/home.h"
#include "corvane/launcher.h"
#include "profile_file.h"

namespace corvane {
namespace {

// Looks up settings by scanning the profile text from the top for each request. ProfileValue goes
// through ProfileValueFrom, which obtains the text from ReadProfileFile, to ProfileValueIn, which
// does the parsing; ProfileInt and the two program commands build on ProfileValue. Nothing is
// cached here, so each lookup asks for the file again. A missing key stays distinct from an empty
// value until a caller chooses to treat them alike.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A configured command wins even if it cannot be split: the result is then empty, and no installed
// program is put in its place. Without a setting, program is looked for first, then libreoffice,
// which needs officeSwitch to open the right application. An empty result means there is nothing
// to start.
std::vector<std::string> ConfiguredOr(const char* key, const char* program,
                                      const char* officeSwitch) {
    if (const auto configured = ProfileValue("GENERAL", key); configured && !configured->empty()) {
        return SplitCommandLine(*configured).value_or(std::vector<std::string>{});
    }
    if (!FindProgram(program).empty()) {
        return {program};
    }
    if (!FindProgram("libreoffice").empty()) {
        return {"libreoffice", officeSwitch};
    }
    return {};
}

}  // namespace

// The first match wins, and a section that appears twice is searched in both places. Section and
// key names ignore case.
std::optional<std::string> ProfileValueIn(std::istream& in, const std::string& section,
                                          const std::string& key) {
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        // Comments are recognised only at the start of a line; a ';' after a value belongs to the
        // value.
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            const auto close = line.find(']');
            // A header without ']' ends the current section too, so the keys below it are not
            // credited to the section before.
            inSection =
                close != std::string::npos && SameName(Trimmed(line.substr(1, close - 1)), section);
            continue;
        }
        // Only the first '=' divides the line: "Key = a=b" gives "a=b", and "Key=" gives an empty
        // value, not nullopt.
        const auto equals = line.find('=');
        if (inSection && equals != std::string::npos &&
            SameName(Trimmed(line.substr(0, equals)), key)) {
            return Trimmed(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProfileValueFrom(const std::string& path, const std::string& section,
                                            const std::string& key, std::string* refusal) {
    // A profile that is not trusted steers nothing: every key reads as missing.
    detail::ProfileText text = detail::ReadProfileFile(path);
    // Written on every call, so a caller's string is emptied when there was no refusal.
    if (refusal != nullptr) {
        *refusal = std::move(text.refusal);
    }
    std::istringstream in(std::move(text.content));
    return ProfileValueIn(in, section, key);
}

std::optional<std::string> ProfileRefusal() {
    const std::string path = ProfilePath();
    const detail::ProfileText text = detail::ReadProfileFile(path);
    if (text.refusal.empty()) {
        return std::nullopt;
    }
    return "The profile " + path + " is not used: " + text.refusal + ".";
}

std::optional<std::string> ProfileValue(const std::string& section, const std::string& key) {
    return ProfileValueFrom(ProfilePath(), section, key);
}

// Missing, empty, malformed and out-of-range values all give defaultValue, so the caller cannot
// tell them apart.
long ProfileInt(const std::string& section, const std::string& key, long defaultValue) {
    const auto value = ProfileValue(section, key);
    if (!value || value->empty()) {
        return defaultValue;
    }
    const char* text = value->c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an earlier error would otherwise
    // spoil a good number.
    errno = 0;
    // Base 10 reads "010" as ten. The limits in the check below let QLM_GetProfileInt narrow the
    // result to int32_t without loss; 3000000000 gives the default.
    const long number = std::strtol(text, &end, 10);
    // The whole value must be the number: "12abc" or "0x10" is no setting of ours.
    if (errno != 0 || end == text || *end != '\0' || number < INT32_MIN || number > INT32_MAX) {
        return defaultValue;
    }
    return number;
}

std::vector<std::string> SpreadsheetCommand() {
    return ConfiguredOr("Spreadsheet", "localc", "--calc");
}

std::vector<std::string> WordProcessorCommand() {
    return ConfiguredOr("WordProcessor", "lowriter", "--writer");
}

}  // namespace corvane
