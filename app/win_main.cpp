// Start-up: update check, database, main window, sign-on, backup warning, event loop.
#include "app/win_main.h"

#include <QApplication>

#include "app/main_window.h"
#include "app/wrapper_loader.h"
#include "db/sessions.h"
#include "desktop.h"
#include "resources/app/app_resources.h"

HINSTANCE g_programInstance = nullptr;

namespace {

constexpr int kBackupCaptionSize = 20;
constexpr int kBackupTextSize = 350;

// The sign-on loop: asks until granted or given up. Returns true when granted.
bool SignOnLoop(HWND window) {
    for (;;) {
        const int16_t answer = QLM_SignOn(window, QLM_RIGHT_UTILITIES, 1);
        if (answer == QLM_SIGNON_GRANTED) {
            QLM_SetOverrideToLoggedIn();
            return true;
        }
        if (answer != QLM_SIGNON_REFUSED) {
            return false;
        }
        QLM_MessageByNumber(window, QLM_KIND_ERROR, QLM_MSG_SIGNON_REFUSED, 0, 0, 0);
    }
}

// The backup warning, owned by no window. Returns true when accepted with OK.
bool AcceptBackupWarning() {
    char caption[kBackupCaptionSize];
    char text[kBackupTextSize];
    LoadProgramString(kStringBackupCaption, caption, kBackupCaptionSize);
    LoadProgramString(kStringBackupWarning, text, kBackupTextSize);
    return MessageBox(nullptr, text, caption, QLM_MB_OKCANCEL | QLM_MB_ICONEXCLAMATION) == QLM_IDOK;
}

void ShowWithCommand(MainWindow& window, int showCommand) {
    switch (showCommand) {
        case kShowMinimized:
            window.showMinimized();
            break;
        case kShowMaximized:
            window.showMaximized();
            break;
        default:
            window.show();
            break;
    }
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, const char*, int showCommand) {
    if (SmartCheckForUpdates(0) == 1) {
        return -1;
    }
    if (InitDatabase() == 0) {
        return kStartupRefused;
    }
    // No window class to register: MainWindow is the class.
    g_programInstance = instance;
    MainWindow window;
    SetProgressSink(&window);
    struct SinkRemover {
        ~SinkRemover() { SetProgressSink(nullptr); }
    } sinkRemover;

    if (!SignOnLoop(window.Handle()) || !AcceptBackupWarning()) {
        return 0;
    }
    ShowWithCommand(window, showCommand);
    return QApplication::exec();
}
