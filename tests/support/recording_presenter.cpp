// The recording presenter of the tests: records every request and answers from a script.
#include "tests/support/recording_presenter.h"

namespace daybrook::testing {

// Puts the object in place as the current presenter, so a request for a box or a sign-on lands
// here, is logged, and gets the oldest queued answer or a fixed default, with no user to wait for.
RecordingPresenter::RecordingPresenter() {
    corvane::SetPresenter(this);
}

RecordingPresenter::~RecordingPresenter() {
    corvane::SetPresenter(nullptr);
}

int RecordingPresenter::Show(HWND owner, const corvane::Message& message) {
    messages_.push_back(message);
    owners_.push_back(owner);
    if (showAnswers_.empty()) {
        return QLM_IDOK;
    }
    const int answer = showAnswers_.front();
    showAnswers_.pop_front();
    return answer;
}

int RecordingPresenter::SignOn(HWND owner, int right) {
    signOns_.push_back(SignOnCall{owner, right});
    if (signOnAnswers_.empty()) {
        return QLM_SIGNON_CLOSED;
    }
    const int answer = signOnAnswers_.front();
    signOnAnswers_.pop_front();
    return answer;
}

// Forgets the recorded calls only: queued answers and the active window stay, so an answer left
// over from before still goes to the next request.
void RecordingPresenter::Clear() {
    messages_.clear();
    owners_.clear();
    signOns_.clear();
}

}  // namespace daybrook::testing
