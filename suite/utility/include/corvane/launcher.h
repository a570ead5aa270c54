// Starting other programs for the suite: command lines are split as the desktop's programs
// split them, and programs are started directly, never through a shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Splits a command line as desktop programs do: blanks and tabs separate arguments; a double
// quote starts or ends a quoted part, in which blanks are kept; "" inside a quoted part is one
// quote; backslashes followed by a quote are halved (an odd one escapes the quote), other
// backslashes are kept. nullopt for an unbalanced quote. Nothing else (no $, `, ;, globbing)
// has any meaning.
std::optional<std::vector<std::string>> SplitCommandLine(const std::string& commandLine);

// The full path of an executable file called name in a folder of PATH (only absolute entries
// count: empty and relative ones are skipped; default /usr/local/bin:/usr/bin:/bin); name
// itself (if executable) when it holds a '/'; empty when not found.
std::string FindProgram(const std::string& name);

// Starts argv[0] (looked up on PATH when it has no '/') with argv, without a shell, and
// without waiting for it; the child is reaped, so none is left behind as a zombie. The
// program inherits this process's standard input, output and error and no other descriptor.
// Returns true when the program was executed, false when it could not be (not found, not
// executable, fork failure, empty argv).
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace corvane
