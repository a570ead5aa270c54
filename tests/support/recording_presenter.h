// For tests: a presenter that records every box and sign-on request and answers from a
// script. (temp_suite_home.h comes with it for the tests that include only this header.)
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "corvane/presenter.h"
#include "tests/support/temp_suite_home.h"

namespace daybrook::testing {

struct SignOnCall {
    HWND owner = nullptr;
    int right = 0;
};

// Installs itself as the current presenter on construction and restores the console
// presenter on destruction. Answers Show from the queue of QueueShowAnswer (QLM_IDOK when
// empty) and SignOn from the queue of QueueSignOnAnswer (QLM_SIGNON_CLOSED when empty).
class RecordingPresenter : public corvane::Presenter {
  public:
    RecordingPresenter();
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    int Show(HWND owner, const corvane::Message& message) override;
    int SignOn(HWND owner, int right) override;
    HWND ActiveWindow() override { return activeWindow_; }

    void QueueShowAnswer(int answer) { showAnswers_.push_back(answer); }
    void QueueSignOnAnswer(int answer) { signOnAnswers_.push_back(answer); }
    void SetActiveWindow(HWND window) { activeWindow_ = window; }

    // Every box shown, in order, and the owner each was shown over (same index).
    const std::vector<corvane::Message>& messages() const { return messages_; }
    const std::vector<HWND>& owners() const { return owners_; }
    const std::vector<SignOnCall>& signOns() const { return signOns_; }
    void Clear();

  private:
    std::deque<int> showAnswers_;
    std::deque<int> signOnAnswers_;
    std::vector<corvane::Message> messages_;
    std::vector<HWND> owners_;
    std::vector<SignOnCall> signOns_;
    HWND activeWindow_ = nullptr;
};

}  // namespace daybrook::testing
