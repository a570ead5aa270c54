// Splitting a command line into arguments the way desktop programs' startup code does.
#include <cstddef>

#include "corvane/launcher.h"

namespace corvane {

std::optional<std::vector<std::string>> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '\\') {
            std::size_t slashes = 0;
            while (i < commandLine.size() && commandLine[i] == '\\') {
                ++slashes;
                ++i;
            }
            inArgument = true;
            if (i < commandLine.size() && commandLine[i] == '"') {
                // 2n backslashes + quote: n backslashes and a quote mark; 2n+1: n and a quote.
                current.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    current.push_back('"');
                    continue;
                }
                --i;  // the quote is read again as a quote mark
            } else {
                current.append(slashes, '\\');
                --i;
            }
            continue;
        }
        if (c == '"') {
            inArgument = true;
            if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
                current.push_back('"');
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
            continue;
        }
        current.push_back(c);
        inArgument = true;
    }
    if (quoted) {
        return std::nullopt;
    }
    if (inArgument) {
        arguments.push_back(current);
    }
    return arguments;
}

}  // namespace corvane
