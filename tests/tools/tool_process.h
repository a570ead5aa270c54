// For the tool's tests: runs daybrook-db (from DAYBROOK_BIN) as a child process, either to
// completion with its output captured, or in the background until the test stops it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dbtool::testing {

struct ToolResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out, err;
};

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    // path()/name
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file under the folder and returns its path.
    std::string Write(const std::string& name, const std::string& content) const;

  private:
    std::string path_;
};

// The path of the daybrook-db binary under test.
std::string ToolPath();

// Runs the tool with args, feeding input to its standard input, and waits for it.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& input = "");

// A daybrook-db process left running (hold, lock). The destructor kills it if still alive.
class BackgroundTool {
  public:
    explicit BackgroundTool(const std::vector<std::string>& args);
    ~BackgroundTool();
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;

    // Reads its standard output until a whole line arrives; returns it without the line end,
    // or an empty text when the process ended or wrote nothing within timeoutMs.
    std::string ReadLine(int timeoutMs = 10000);
    // Sends signal and waits for the process; returns its wait status.
    int Stop(int signal);

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace dbtool::testing
