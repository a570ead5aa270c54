// Tests of the suite's netwrapper.dll as the program loads it: the update check answers from
// the suite's profile.
#include <gtest/gtest.h>

#include <QLibrary>
#include <string>

#include "netwrapper.h"
#include "tests/support/recording_presenter.h"

namespace {

using daybrook::testing::RecordingPresenter;
using daybrook::testing::TempSuiteHome;

// Loads the suite's library at run time, resolves its update check by exported name, and runs it
// against profiles that differ in UpdatePending. The static library object is shared by both
// tests.
SmartCheckForUpdatesProc LoadedCheck() {
    static QLibrary library(QString::fromUtf8(NETWRAPPER_FILE));
    return reinterpret_cast<SmartCheckForUpdatesProc>(library.resolve(NETWRAPPER_SMART_CHECK));
}

TEST(NetWrapper, ExportsTheUpdateCheckUnderItsExactName) {
    ASSERT_NE(LoadedCheck(), nullptr);
}

TEST(NetWrapper, AnswersOneAndTellsThePersonOnlyWhenAnUpdateIsPending) {
    struct Case {
        const char* profile;
        int32_t expected;
    };
    // A missing entry counts as 0, and 2 gives the same answer as 1, so the result is a flag and
    // not the profile's number.
    const Case cases[] = {
        {"", 0},
        {"[GENERAL]\nUpdatePending=0\n", 0},
        {"[GENERAL]\nUpdatePending=2\n", 1},
        {"[GENERAL]\nUpdatePending=1\n", 1},
    };
    SmartCheckForUpdatesProc check = LoadedCheck();
    ASSERT_NE(check, nullptr);
    for (const Case& c : cases) {
        // A new folder and recorder for each case keep earlier profiles and messages out of the
        // count.
        TempSuiteHome home;
        home.WriteProfile(c.profile);
        RecordingPresenter presenter;
        EXPECT_EQ(check(0), c.expected) << c.profile;
        EXPECT_EQ(presenter.messages().size(), c.expected == 1 ? 1u : 0u) << c.profile;
    }
}

}  // namespace
