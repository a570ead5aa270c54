// main: builds the application object, installs the desktop presenter, the options dialog
// and its pickers, and hands over to WinMain. The command line is not read.
#include <QApplication>

#include "app/program_seams.h"
#include "app/win_main.h"
#include "desktop.h"
#include "options/options_dialog.h"
#include "options/range_pickers.h"
#include "pickers/billing_type_picker.h"
#include "pickers/resource_picker.h"

int main(int argc, char* argv[]) {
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
