// Numbered messages, the busy-record prompt, failed reads, the missing database, sign-on
// and plain boxes, as they reach the presenter.
#include <gtest/gtest.h>

#include <string>

#include "corvane/messages.h"
#include "corvane/users.h"
#include "qlm32.h"
#include "tests/support/recording_presenter.h"

namespace {

using corvane::MessageSource;
using daybrook::testing::RecordingPresenter;
using daybrook::testing::TempSuiteHome;

// Each test raises messages or sign-ons through the QLM entry points or the corvane functions and
// then inspects what arrived. While a RecordingPresenter is in scope it is the current presenter:
// it hands back queued answers in order and keeps the messages, their owners and the sign-ons for
// the checks that follow. A test must therefore construct it before the first call and queue an
// answer before the call that takes it. The text tests need no presenter, since they call
// MessageText and TableText directly. Window handles are made from small integers, so a recorded
// owner can be compared with the one passed in.
HWND Window(int n) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(n));
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(NumberedMessages, ReachThePresenterWithTextCaptionAndNumbers) {
    RecordingPresenter presenter;
    presenter.QueueShowAnswer(QLM_IDCANCEL);
    EXPECT_EQ(QLM_MessageByNumber(Window(7), QLM_KIND_ERROR, 3073, 12, 0, 0), QLM_IDCANCEL);
    // The first call has used up the one queued answer, so this one shows the recorder's fallback,
    // QLM_IDOK.
    EXPECT_EQ(QLM_MessageByNumber(Window(8), QLM_KIND_RANGE, 9084, 0, 0, 0), QLM_IDOK);
    // An ASSERT, because the lines below index into the list and would run past its end if a
    // message were absent.
    ASSERT_EQ(presenter.messages().size(), 2u);
    const corvane::Message& open = presenter.messages()[0];
    EXPECT_EQ(open.source, MessageSource::Numbered);
    EXPECT_EQ(open.number, 3073);
    EXPECT_EQ(open.kind, QLM_KIND_ERROR);
    EXPECT_EQ(open.value1, 12);
    EXPECT_EQ(open.caption, "Corvane Error");
    EXPECT_TRUE(Contains(open.text, "definition table could not be opened")) << open.text;
    EXPECT_TRUE(Contains(open.text, "error 12, file 0")) << open.text;
    EXPECT_EQ(presenter.owners()[0], Window(7));
    EXPECT_EQ(presenter.messages()[1].caption, "Range Error");
    EXPECT_EQ(presenter.owners()[1], Window(8));
}

TEST(NumberedMessages, EveryNumberInUseHasItsOwnText) {
    std::vector<int> numbers = {3001, 3017, 3027, 3040, 3205, 9046, 9047, 9048, 9049, 9084};
    for (int n = QLM_MSG_OPEN_FIRST; n <= QLM_MSG_OPEN_LAST; ++n) {
        numbers.push_back(n);
    }
    for (int n = QLM_MSG_CLOSE_FIRST; n <= QLM_MSG_CLOSE_LAST; ++n) {
        numbers.push_back(n);
    }
    // 1234 has no text of its own, so this is the fallback, which carries the number. The loop
    // takes "Message " followed by the number as the mark of that fallback, so the two wordings
    // have to be kept in step.
    const std::string generic = corvane::MessageText(1234, 0, 0);
    EXPECT_TRUE(Contains(generic, "1234"));
    for (const int n : numbers) {
        const std::string text = corvane::MessageText(n, 0, 0);
        EXPECT_FALSE(Contains(text, "Message " + std::to_string(n))) << n << ": " << text;
    }
    EXPECT_TRUE(Contains(corvane::MessageText(3100, 26, 3),
                         "procedure log table could not be "
                         "closed"));
    EXPECT_TRUE(Contains(corvane::MessageText(3100, 26, 3), "error 26, file 3"));
    EXPECT_TRUE(Contains(corvane::MessageText(3205, 5, 9), "error 5, file 9"));
    EXPECT_TRUE(Contains(corvane::MessageText(9048, 44, 0), "44"));
    EXPECT_TRUE(Contains(corvane::MessageText(3027, 160, 0), "160"));
    // The same two values go to neighbouring numbers, so the difference can come only from the
    // number.
    EXPECT_NE(corvane::MessageText(3062, 1, 2), corvane::MessageText(3063, 1, 2));
}

TEST(LockRetry, RetryReadsAgainAnythingElseGivesUp) {
    RecordingPresenter presenter;
    presenter.QueueShowAnswer(QLM_IDRETRY);
    presenter.QueueShowAnswer(QLM_IDCANCEL);
    presenter.QueueShowAnswer(QLM_IDOK);
    // The three calls take the queued answers in turn: retry, cancel, OK. Only the first may lead
    // to another read, so even an OK counts as giving up.
    EXPECT_EQ(QLM_LockRetry(Window(3), 52), QLM_LOCK_READ_AGAIN);
    EXPECT_NE(QLM_LockRetry(Window(3), 52), QLM_LOCK_READ_AGAIN);
    EXPECT_NE(QLM_LockRetry(Window(3), 52), QLM_LOCK_READ_AGAIN);
    ASSERT_EQ(presenter.messages().size(), 3u);
    const corvane::Message& prompt = presenter.messages()[0];
    EXPECT_EQ(prompt.source, MessageSource::LockRetry);
    // The low four bits of a box style choose its buttons. Masking them out leaves the icon bits
    // free to differ.
    EXPECT_EQ(prompt.style & 0xFu, unsigned{QLM_MB_RETRYCANCEL});
    EXPECT_EQ(prompt.value1, 52);
    EXPECT_TRUE(Contains(prompt.text, "the procedure log table (table 52)")) << prompt.text;
}

TEST(TableText, NamesTheTablesTheSuiteKnowsAndNumbersTheOthers) {
    EXPECT_EQ(corvane::TableText(19), "the patient table (table 19)");
    EXPECT_EQ(corvane::TableText(282), "the insurance coverage table (table 282)");
    EXPECT_EQ(corvane::TableText(36), "table 36");
    // TableText gives "the account table (table 70)" in lower case for use inside a sentence; at
    // the start of one, its first letter has to become a capital. A table without a name, such as
    // 36, is given by number alone.
    EXPECT_EQ(corvane::MessageText(QLM_MSG_TABLE_OPEN_ALREADY, 70, 0),
              "The account table (table 70) is open already.");
    EXPECT_EQ(corvane::MessageText(QLM_MSG_TABLE_OPEN_CARRY_ON, 36, 0),
              "Table 36 was opened with a warning; the program carries on.");
}

TEST(LockMessage, NamesTableErrorAndFile) {
    RecordingPresenter presenter;
    // The arguments are table 19, error 12 and file 4. Here value1 holds the error and value2 the
    // file, whereas a LockRetry message holds the table in value1.
    QLM_LockMessage(Window(1), 19, 12, 4);
    ASSERT_EQ(presenter.messages().size(), 1u);
    const corvane::Message& message = presenter.messages()[0];
    EXPECT_EQ(message.source, MessageSource::LockMessage);
    EXPECT_EQ(message.value1, 12);
    EXPECT_EQ(message.value2, 4);
    EXPECT_TRUE(Contains(message.text, "the patient table (table 19)")) << message.text;
    EXPECT_TRUE(Contains(message.text, "error 12, file 4")) << message.text;
}

TEST(DatabaseNotFound, NamesTheDataFolder) {
    TempSuiteHome home;
    // The folder has a space in it, so the message must carry the value beyond its first word.
    home.WriteProfile("[GENERAL]\nDataPath=/srv/the practice\n");
    RecordingPresenter presenter;
    QLM_DBFindErr(nullptr);
    ASSERT_EQ(presenter.messages().size(), 1u);
    EXPECT_EQ(presenter.messages()[0].source, MessageSource::DbFind);
    EXPECT_TRUE(Contains(presenter.messages()[0].text, "/srv/the practice"));
}

TEST(SignOn, AsksThePresenterAndRecordsTheOverride) {
    RecordingPresenter presenter;
    presenter.QueueSignOnAnswer(QLM_SIGNON_REFUSED);
    presenter.QueueSignOnAnswer(QLM_SIGNON_GRANTED);
    EXPECT_EQ(QLM_SignOn(Window(2), QLM_RIGHT_UTILITIES, 1), QLM_SIGNON_REFUSED);
    EXPECT_EQ(QLM_SignOn(Window(2), QLM_RIGHT_UTILITIES, 1), QLM_SIGNON_GRANTED);
    // Both queued answers are gone by now, and a sign-on without one counts as closed, not as
    // granted.
    EXPECT_EQ(QLM_SignOn(Window(2), QLM_RIGHT_UTILITIES, 1), QLM_SIGNON_CLOSED);
    ASSERT_EQ(presenter.signOns().size(), 3u);
    EXPECT_EQ(presenter.signOns()[0].right, QLM_RIGHT_UTILITIES);
    EXPECT_EQ(presenter.signOns()[0].owner, Window(2));
    // A granted sign-on does not switch the override on by itself; the explicit call below does.
    EXPECT_FALSE(corvane::OverrideToLoggedIn());
    QLM_SetOverrideToLoggedIn();
    EXPECT_TRUE(corvane::OverrideToLoggedIn());
}

TEST(Presenters, ConsoleTakesTheWayOutAndRecordingOneRestoresIt) {
    {
        RecordingPresenter presenter;
        EXPECT_EQ(&corvane::CurrentPresenter(), &presenter);
        corvane::ShowBox(Window(4), "Report Complete!", "Procedure Log Report",
                         QLM_MB_ICONINFORMATION);
        ASSERT_EQ(presenter.messages().size(), 1u);
        EXPECT_EQ(presenter.messages()[0].source, MessageSource::Box);
        EXPECT_EQ(presenter.messages()[0].text, "Report Complete!");
        EXPECT_EQ(presenter.messages()[0].style, unsigned{QLM_MB_ICONINFORMATION});
    }
    // The recorder went out of scope with the block above, which must have put the console
    // presenter back.
    corvane::Presenter& console = corvane::CurrentPresenter();
    EXPECT_EQ(&console, &corvane::ConsolePresenter());
    // The console has no one to ask, so it answers with the way out the buttons offer: cancel
    // where there is a cancel button, OK where OK is the only one.
    EXPECT_EQ(corvane::ShowBox(nullptr, "t", "c", QLM_MB_OKCANCEL | 0x30), QLM_IDCANCEL);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(QLM_LockRetry(nullptr, 6), QLM_IDCANCEL);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The line says what happened, and offers no choice that no one can make.
    EXPECT_TRUE(Contains(said, "(table 6) is in use at another workstation.\nNot retried")) << said;
    // The search is case-sensitive: "Not retried" passes, while a button label "Retry" would fail.
    EXPECT_FALSE(Contains(said, "Retry")) << said;
    EXPECT_EQ(corvane::ShowBox(nullptr, "t", "c", QLM_MB_OK | 0x10), QLM_IDOK);
    EXPECT_EQ(QLM_SignOn(nullptr, QLM_RIGHT_UTILITIES, 1), QLM_SIGNON_CLOSED);
    EXPECT_EQ(console.ActiveWindow(), nullptr);
}

}  // namespace
