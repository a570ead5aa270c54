// The installed options dialog, shared by the report command and command 1002.
#include "app/program_seams.h"

#include <utility>

namespace {
OptionsDialogFunction& InstalledOptionsDialog() {
    static OptionsDialogFunction dialog;
    return dialog;
}
}  // namespace

void InstallOptionsDialog(OptionsDialogFunction dialog) {
    InstalledOptionsDialog() = std::move(dialog);
}

int OpenOptionsDialog(HWND window) {
    const OptionsDialogFunction& dialog = InstalledOptionsDialog();
    return dialog ? dialog(window) : 0;
}
