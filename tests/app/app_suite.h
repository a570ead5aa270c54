// For the application's tests: a temporary suite folder with the small practice of
// tests/fixtures loaded by daybrook-db, a private settings store whose ExePath names the
// program folder, a recording presenter, and a fresh wrapper loader. Undone on destruction.
#pragma once

#include <QTemporaryDir>
#include <string>

#include "tests/support/recording_presenter.h"
#include "tests/support/test_files.h"

namespace daybrook::testing {

using daybrook::testing::BinFolder;
using daybrook::testing::ReadFile;
using daybrook::testing::SourceFolder;

// The loader's state of a process that has not loaded the wrapper library yet.
void ForgetWrapperLibrary();

class AppSuite {
  public:
    // withPractice false leaves the data folder missing (the database is not found).
    explicit AppSuite(bool withPractice = true);
    ~AppSuite();
    AppSuite(const AppSuite&) = delete;
    AppSuite& operator=(const AppSuite&) = delete;

    // Records folder as the suite's program folder (the settings' ExePath).
    void RegisterProgramFolder(const std::string& folder);
    // Replaces CORVANE.INI: the fast sign-on settings, then extra.
    void WriteProfile(const std::string& extra = "") const { home_.WriteProfile(extra); }

    const std::string& home() const { return home_.path(); }
    std::string DataFolder() const { return home_.path() + "/data"; }
    std::string ExportFolder() const;
    daybrook::testing::RecordingPresenter& presenter() { return presenter_; }

  private:
    daybrook::testing::TempSuiteHome home_;
    daybrook::testing::RecordingPresenter presenter_;
    QTemporaryDir settings_;
};

}  // namespace daybrook::testing
