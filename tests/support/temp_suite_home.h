// For tests: a temporary suite folder (CORVANE_HOME) that lives as long as the test, with a
// profile that keeps sign-on cheap.
#pragma once

#include <string>

namespace daybrook::testing {

// Creates a fresh temporary folder, points CORVANE_HOME at it, and on destruction restores
// the previous value and removes the folder with everything in it. The profile it writes
// sets the cheapest sign-on hash cost and no sign-on delay, so tests stay fast. Throws
// std::runtime_error when the folder cannot be made.
class TempSuiteHome {
  public:
    TempSuiteHome();
    ~TempSuiteHome();
    TempSuiteHome(const TempSuiteHome&) = delete;
    TempSuiteHome& operator=(const TempSuiteHome&) = delete;

    const std::string& path() const { return path_; }
    // Replaces CORVANE.INI with extra (INI text) followed by the fast sign-on settings; values
    // in extra win over them.
    void WriteProfile(const std::string& extra = "") const;
    // Writes a file under the folder (relative path), creating parent folders.
    void WriteFile(const std::string& relativePath, const std::string& content) const;

  private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace daybrook::testing
