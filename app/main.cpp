// main: builds the application object, installs the desktop presenter, the options dialog
// and its pickers, and hands over to WinMain. Of the command line only --version and --help
// are read, and answered without a display.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/program_seams.h"
#include "app/win_main.h"
#include "desktop.h"
#include "options/options_dialog.h"
#include "options/range_pickers.h"
#include "pickers/billing_type_picker.h"
#include "pickers/resource_picker.h"

namespace {

constexpr const char* kUsage =
    "Usage: daybrook [--version | --help]\n"
    "Daybrook, the procedure log report of the practice suite: signs on, then Generate Report\n"
    "asks for the options and writes the report file. Any other argument is ignored.\n"
    "  --version  print the version and exit\n"
    "  --help     print this text and exit\n"
    "Exit status: 0 the program ended (or sign-on or the backup warning was cancelled);\n"
    "4 the profile refused, the database not found or another module of the suite active;\n"
    "255 an update of the suite must be installed first.\n";

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("daybrook %s\n", DAYBROOK_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Daybrook");
    QApplication::setOrganizationName("Corvane Dental Systems, Inc.");
    QApplication::setDesktopFileName("daybrook");

    QLM_UseDesktopWindows(1);
    SetRangePickers({SelectResource, SelectBillingType});
    InstallOptionsDialog([](HWND window) { return ShowOptionsDialog(window, g_programInstance); });
    const int exitCode =
        WinMain(reinterpret_cast<HINSTANCE>(&application), nullptr, "", kShowNormal);
    QLM_UseDesktopWindows(0);
    return exitCode;
}
