// For tests: a presenter that records every box and sign-on request and answers from a
// script, and a temporary suite folder (CORVANE_HOME) that lives as long as the test.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "corvane/presenter.h"

namespace corvane::testing {

struct SignOnCall {
    HWND owner = nullptr;
    int right = 0;
};

// Installs itself as the current presenter on construction and restores the console
// presenter on destruction. Answers Show from the queue of QueueShowAnswer (QLM_IDOK when
// empty) and SignOn from the queue of QueueSignOnAnswer (QLM_SIGNON_CLOSED when empty).
class RecordingPresenter : public Presenter {
  public:
    RecordingPresenter();
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    int Show(HWND owner, const Message& message) override;
    int SignOn(HWND owner, int right) override;
    HWND ActiveWindow() override { return activeWindow_; }

    void QueueShowAnswer(int answer) { showAnswers_.push_back(answer); }
    void QueueSignOnAnswer(int answer) { signOnAnswers_.push_back(answer); }
    void SetActiveWindow(HWND window) { activeWindow_ = window; }

    // Every box shown, in order, and the owner each was shown over (same index).
    const std::vector<Message>& messages() const { return messages_; }
    const std::vector<HWND>& owners() const { return owners_; }
    const std::vector<SignOnCall>& signOns() const { return signOns_; }
    void Clear();

  private:
    std::deque<int> showAnswers_;
    std::deque<int> signOnAnswers_;
    std::vector<Message> messages_;
    std::vector<HWND> owners_;
    std::vector<SignOnCall> signOns_;
    HWND activeWindow_ = nullptr;
};

// Creates a fresh temporary folder, points CORVANE_HOME at it, and on destruction restores
// the previous value and removes the folder with everything in it. The profile it writes
// sets the cheapest sign-on hash cost and no sign-on delay, so tests stay fast.
class TempSuiteHome {
  public:
    TempSuiteHome();
    ~TempSuiteHome();
    TempSuiteHome(const TempSuiteHome&) = delete;
    TempSuiteHome& operator=(const TempSuiteHome&) = delete;

    const std::string& path() const { return path_; }
    // Replaces CORVANE.INI with extra (INI text) followed by the fast sign-on settings; values
    // in extra win over them.
    void WriteProfile(const std::string& extra = "") const;
    // Writes a file under the folder (relative path), creating parent folders.
    void WriteFile(const std::string& relativePath, const std::string& content) const;

  private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace corvane::testing
