// The two questions the report run asks before it starts, as installable seams: the
// options dialog (installed by the main window or the batch tool) and the confirmation.
#include <utility>

#include "desktop.h"
#include "report/run_prompts.h"

namespace {

int AskRunDaybrook(HWND window) {
    return MessageBox(window, "Run Daybrook?", "Daybrook", QLM_MB_OKCANCEL);
}

OptionsDialogFunction g_optionsDialog;
ConfirmRunFunction g_confirmRun = AskRunDaybrook;

}  // namespace

void SetOptionsDialog(OptionsDialogFunction dialog) {
    g_optionsDialog = std::move(dialog);
}

void SetConfirmRun(ConfirmRunFunction confirm) {
    g_confirmRun = confirm ? std::move(confirm) : ConfirmRunFunction(AskRunDaybrook);
}

int ShowReportOptionsDialog(HWND window) {
    return g_optionsDialog ? g_optionsDialog(window) : 0;
}

int ConfirmReportRun(HWND window) {
    return g_confirmRun(window);
}
