// Each table's numbered open-failure and close-failure messages, chosen by the table's engine
// number, and the program's plain formatted message box.
#include "db/db_messages.h"

#include <cstdarg>
#include <cstdio>

#include "db/layer_status.h"
#include "desktop.h"
#include "qlm32.h"
#include "qlmdb32.h"

namespace {

// Turns failures of the database layer into message boxes. The open and close reports look up the
// table's message number and hand it to the utility library with the engine's error and file.
// Refusals of the engine and free text go through ShowMessageBox, which does the formatting. The
// reports return a fixed 1, so a caller learns nothing from the result about what the user did.
struct TableMessages {
    int16_t firstKeyNo;
    int16_t openFailed;
    int16_t closeFailed;
};

// Tables without an entry share the last two numbers of each range.
constexpr TableMessages kTableMessages[] = {
    {1, 3062, 3086},   {6, 3063, 3087},  {9, 3064, 3088},  {302, 3065, 3089}, {19, 3066, 3090},
    {268, 3067, 3091}, {34, 3068, 3092}, {36, 3069, 3093}, {199, 3070, 3094}, {46, 3071, 3095},
    {42, 3072, 3096},  {44, 3073, 3097}, {49, 3075, 3099}, {52, 3076, 3100},  {92, 3077, 3101},
    {78, 3079, 3103},  {68, 3080, 3104}, {70, 3081, 3105}, {72, 3082, 3106},  {282, 3083, 3107}};
// The -1 is never compared: MessagesFor returns this entry only after its search has failed.
constexpr TableMessages kOtherTables{-1, QLM_MSG_OPEN_LAST, QLM_MSG_CLOSE_LAST};

// The reference names a constant of static lifetime. For example, 268 gives 3067 and 3091, while
// 108 has no entry and gets kOtherTables.
const TableMessages& MessagesFor(int16_t firstKeyNo) {
    for (const TableMessages& entry : kTableMessages) {
        if (entry.firstKeyNo == firstKeyNo) {
            return entry;
        }
    }
    return kOtherTables;
}

constexpr int kMessageBoxTextSize = 256;

}  // namespace

int16_t ReportOpenError(int16_t firstKeyNo, int16_t error, int16_t file) {
    // Tested before the lookup, because MessagesFor(0) would find no entry and give the shared
    // message of the unlisted tables.
    if (firstKeyNo == 0) {
        QLM_DBFindErr(kDesktopWindow);
        return 1;
    }
    QLM_MessageByNumber(ActiveWindow(), QLM_KIND_ERROR, MessagesFor(firstKeyNo).openFailed, error,
                        file, 0);
    return 1;
}

int16_t ReportCloseError(int16_t firstKeyNo, int16_t error, int16_t file) {
    const int16_t number =
        firstKeyNo == 0 ? int16_t{QLM_MSG_DATABASE_CLOSE} : MessagesFor(firstKeyNo).closeFailed;
    QLM_MessageByNumber(ActiveWindow(), QLM_KIND_ERROR, number, error, file, 0);
    return 1;
}

int16_t ReportEngineRefusal(const char* what) {
    // Zeroed so that the test for an empty reason below also holds when nothing is written.
    char reason[kMessageBoxTextSize] = {};
    XRB_GetLastReasonText(reason, sizeof reason);
    return ShowMessageBox("%s:\n%s", what,
                          reason[0] != '\0' ? reason : "the engine gave no reason");
}

int16_t ShowMessageBox(const char* format, ...) {
    char text[kMessageBoxTextSize];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf keeps at most 255 characters and always terminates.
    const int written = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (written < 0) {
        text[0] = '\0';
    }
    MessageBox(ActiveWindow(), text, "Message", QLM_MB_OK);
    return 1;
}
