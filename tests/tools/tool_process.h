// For the tool's tests: daybrook-db (from DAYBROOK_BIN) as a child process, run to completion
// with its output captured, or left running (hold, lock) until the test stops it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace daybrook::testing::tools {

using ToolResult = ProcessResult;

// The tool's command line: its path, then args.
inline std::vector<std::string> ToolCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {BinaryPath("daybrook-db")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Runs the tool with args, feeding input to its standard input, and waits for it.
inline ToolResult RunTool(const std::vector<std::string>& args, const std::string& input = "") {
    return RunProcess(ToolCommand(args), input);
}

// The tool left running; the destructor kills it if it still runs.
class BackgroundTool : public BackgroundProcess {
  public:
    explicit BackgroundTool(const std::vector<std::string>& args)
        : BackgroundProcess(ToolCommand(args)) {}
};

}  // namespace daybrook::testing::tools
