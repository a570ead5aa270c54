// The current presenter of the utility library and the console presenter of the batch tools.
#include "corvane/presenter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "corvane/printable.h"

namespace corvane {
namespace {

class StderrPresenter final : public Presenter {
  public:
    int Show(HWND, const Message& message) override {
        const unsigned buttons = message.style & 0xFu;
        std::string text = message.text;
        if (buttons == QLM_MB_RETRYCANCEL) {
            // The box's last line asks the person to retry or cancel; no one can here.
            text.resize(std::min(text.size(), text.rfind('\n')));
            text += "\nNot retried: no one can answer on a console.";
        }
        // The texts carry paths and options as given: nothing of them steers the terminal.
        std::fprintf(stderr, "%s: %s\n", EscapeControls(message.caption).c_str(),
                     EscapeControls(text, true).c_str());
        // No one can answer on a console: take the way out wherever there is one.
        return buttons == QLM_MB_OKCANCEL || buttons == QLM_MB_RETRYCANCEL ? QLM_IDCANCEL
                                                                           : QLM_IDOK;
    }
    int SignOn(HWND, int right) override {
        std::fprintf(stderr, "Sign-on (right %d) needs the desktop program.\n", right);
        return QLM_SIGNON_CLOSED;
    }
    HWND ActiveWindow() override { return nullptr; }
};

Presenter* installed = nullptr;

}  // namespace

Presenter& ConsolePresenter() {
    static StderrPresenter console;
    return console;
}

Presenter& CurrentPresenter() {
    return installed != nullptr ? *installed : ConsolePresenter();
}

void SetPresenter(Presenter* presenter) {
    installed = presenter;
}

int ShowBox(HWND owner, const std::string& text, const std::string& caption, unsigned style) {
    Message message;
    message.source = MessageSource::Box;
    message.style = style;
    message.caption = caption;
    message.text = text;
    return CurrentPresenter().Show(owner, message);
}

}  // namespace corvane
