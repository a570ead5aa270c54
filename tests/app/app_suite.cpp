// The application tests' suite folder, practice and settings.
#include "app_suite.h"

#include <QTest>
#include <QtGlobal>

#include "app/program_seams.h"
#include "app/wrapper_loader.h"
#include "db/sessions.h"
#include "report/progress.h"
#include "report/report_options.h"
#include "settings_file.h"
#include "tests/support/child_process.h"

namespace daybrook::testing {

// Points the process at a private settings folder and, when asked, a freshly loaded practice, then
// registers the program folder there. The destructor puts back the global state that a test may
// have changed, so that the next suite in the same process starts from the defaults.
AppSuite::AppSuite(bool withPractice) {
    qputenv("XDG_CONFIG_HOME", settings_.path().toLocal8Bit());  // the user's settings file
    ForgetWrapperLibrary();
    RegisterProgramFolder(PROGRAM_FOLDER);
    if (withPractice) {
        const daybrook::testing::ProcessResult load = daybrook::testing::RunProcess(
            {daybrook::testing::BinaryPath("daybrook-db"), "load", DataFolder(),
             SourceFolder() + "/tests/fixtures/practice"});
        if (load.status != 0) {
            QFAIL(("cannot load the practice: " + load.err).c_str());
        }
    }
}

AppSuite::~AppSuite() {
    // Members are destroyed after this body, so the session ends while the data folder still
    // exists.
    DbEndSession();
    InstallOptionsDialog(nullptr);
    // The sink may be a window that the test has already destroyed.
    SetProgressSink(nullptr);
    g_reportOptions = DefaultReportOptions();
    g_progressState = ProgressState{};
    ForgetWrapperLibrary();
}

void ForgetWrapperLibrary() {
    g_wrapperLoader = WrapperLoaderState{};  // the library itself stays mapped
}

void AppSuite::RegisterProgramFolder(const std::string& folder) {
    WriteSettingsExePath(settings_.path().toStdString(), folder.c_str());
}

std::string AppSuite::ExportFolder() const {
    char folder[260] = {};
    QLM_GetExportPath(folder, sizeof folder);
    return folder;
}

}  // namespace daybrook::testing
