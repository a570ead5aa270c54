// The library's message calls: numbered messages, the busy-record prompt, a failed record
// operation and the database-not-found message, all shown through the current presenter.
#include <string>

#include "corvane/messages.h"
#include "corvane/presenter.h"
#include "qlm32.h"

namespace {

// Each exported call fills a Message with its source, style, caption and text and passes it to
// Present, which asks the presenter that is current at that moment and narrows its answer to
// int16_t. No state is kept between calls. QLM_LockRetry translates the answer for its caller; the
// others return it as it came.
int16_t Present(HWND owner, corvane::Message message) {
    return static_cast<int16_t>(corvane::CurrentPresenter().Show(owner, message));
}

}  // namespace

extern "C" {

// kind selects the caption and number the text, independently of each other. The two values go
// into the message's fields as well as to MessageText, so a presenter can use them without parsing
// the text.
int16_t QLM_MessageByNumber(HWND owner, int16_t kind, int16_t number, int32_t value1,
                            int32_t value2, uint32_t style) {
    corvane::Message message;
    message.source = corvane::MessageSource::Numbered;
    message.number = number;
    message.kind = kind;
    message.value1 = value1;
    message.value2 = value2;
    message.style = style;
    message.caption = corvane::MessageCaption(kind);
    message.text = corvane::MessageText(number, value1, value2);
    return Present(owner, message);
}

int16_t QLM_LockRetry(HWND window, int16_t tableNo) {
    corvane::Message message;
    message.source = corvane::MessageSource::LockRetry;
    message.value1 = tableNo;
    message.style = QLM_MB_RETRYCANCEL | QLM_MB_ICONEXCLAMATION;
    message.caption = "Record in Use";
    // The question must stay alone on the last line: the console presenter cuts the text at its
    // last line feed and puts its own sentence there.
    message.text = "A record of " + corvane::TableText(tableNo) +
                   " is in use at another workstation.\nRetry to read it again, or Cancel.";
    const int answer = Present(window, message);
    // Only QLM_IDRETRY asks for another read. Every other answer becomes QLM_IDCANCEL, which is
    // also what the console presenter gives for this style, so a batch run does not retry forever.
    return static_cast<int16_t>(answer == QLM_IDRETRY ? int{QLM_LOCK_READ_AGAIN}
                                                      : int{QLM_IDCANCEL});
}

int16_t QLM_LockMessage(HWND window, int16_t tableNo, int16_t error, int16_t fileNo) {
    corvane::Message message;
    message.source = corvane::MessageSource::LockMessage;
    // Here value1 is the error and value2 the file, unlike QLM_LockRetry, where value1 is the
    // table; the table is named in the text only.
    message.value1 = error;
    message.value2 = fileNo;
    message.style = QLM_MB_OK | QLM_MB_ICONHAND;
    message.caption = corvane::MessageCaption(QLM_KIND_ERROR);
    message.text = "A record of " + corvane::TableText(tableNo) + " could not be read.\n(error " +
                   std::to_string(error) + ", file " + std::to_string(fileNo) + ")";
    return Present(window, message);
}

int16_t QLM_DBFindErr(HWND desktop) {
    // QLM_GetDataPath copies a whole path or none: one of 260 bytes or more leaves folder empty,
    // and the message then shows a blank line instead of a cut path.
    char folder[260] = "";
    QLM_GetDataPath(folder, sizeof folder);
    corvane::Message message;
    message.source = corvane::MessageSource::DbFind;
    message.style = QLM_MB_OK | QLM_MB_ICONHAND;
    message.caption = corvane::MessageCaption(QLM_KIND_ERROR);
    message.text = std::string("The practice database was not found in\n") + folder +
                   "\nSet DataPath in the [GENERAL] section of CORVANE.INI.";
    return Present(desktop, message);
}

}  // extern "C"
