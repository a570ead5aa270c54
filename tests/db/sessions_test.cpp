// Making the engine ready, the layer's session and the busy-retry settings, against a real
// engine in a temporary suite folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/sessions.h"
#include "db_fixture.h"
#include "qlmdb/faults.h"

namespace {

using daybrook::testing::db::DbLayerTest;
using qlmdb::faults::Call;
using qlmdb::faults::CallCount;

using InitDatabaseTest = DbLayerTest;

// The status is filled with 7s first, so the zeros checked below must come from InitDatabase. The
// profile has to be written before the call, which is where the retry count and the pause are
// read.
TEST_F(InitDatabaseTest, StartsASessionWithTheProfilesRetrySettings) {
    WriteRetrySettings(4, 25);
    dbLayer.status = DbStatus{7, 7, 7};
    EXPECT_EQ(InitDatabase(), 1);
    EXPECT_NE(dbLayer.session, 0);
    EXPECT_EQ(dbLayer.status.lastResult, 0);
    EXPECT_EQ(dbLayer.status.lastError, 0);
    EXPECT_EQ(dbLayer.retryCount, 4);
    EXPECT_EQ(dbLayer.pauseMs, 25);
    EXPECT_TRUE(Shown().empty());
}

// With the data folder gone the start fails by itself, without an injected fault. It must stop
// before a session is asked for and leave a single box, whose null owner places it over the
// desktop.
TEST_F(InitDatabaseTest, AMissingDatabaseIsReportedOnceOverTheDesktopAndStartsNoSession) {
    std::filesystem::remove_all(DataFolder());
    CountFromHere();
    EXPECT_EQ(InitDatabase(), 0);
    EXPECT_EQ(dbLayer.session, 0);
    EXPECT_EQ(CallCount(Call::StartSession), 0u);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].source, corvane::MessageSource::DbFind);
    EXPECT_EQ(presenter_.owners()[0], nullptr);
}

// The flag in the profile is enough to end InitDatabase before its first engine call. Unlike the
// refusals tested below, this stop returns 0 without a box.
TEST_F(InitDatabaseTest, APendingUpdateStopsBeforeTheEngine) {
    home_.WriteProfile("[GENERAL]\nUpdatePending=1\n");
    CountFromHere();
    EXPECT_EQ(InitDatabase(), 0);
    EXPECT_EQ(CallCount(Call::InitDataBase), 0u);
    EXPECT_EQ(CallCount(Call::StartSession), 0u);
    EXPECT_EQ(dbLayer.session, 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(InitDatabaseTest, OtherEngineRefusalsAndAFailedSessionStartSayWhy) {
    struct Case {
        Call call;
        int16_t answer;
        const char* said;  // the start of the box's text
    };
    const Case cases[] = {
        {Call::InitDataBase, XRB_INIT_FOREIGN, "The practice database cannot be used:\n"},
        {Call::InitDataBase, XRB_INIT_VERSION, "The practice database cannot be used:\n"},
        {Call::InitDataBase, XRB_INIT_FAILED, "The practice database cannot be used:\n"},
        {Call::StartSession, 5, "No session of the practice database could be started:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        presenter_.Clear();
        // Nothing of the case before may linger: the last case needs InitDataBase to succeed, or
        // StartSession would not be reached.
        qlmdb::faults::Reset();
        qlmdb::faults::Inject(c.call, c.answer);
        EXPECT_EQ(InitDatabase(), 0);
        EXPECT_EQ(dbLayer.session, 0);
        ASSERT_EQ(presenter_.messages().size(), 1u);
        const corvane::Message& shown = presenter_.messages()[0];
        EXPECT_EQ(shown.caption, "Message");
        // Searching backwards from position 0 can match at the start alone, so this checks how the
        // text begins.
        EXPECT_EQ(shown.text.rfind(c.said, 0), 0u) << shown.text;
        EXPECT_NE(shown.text.find("told to answer " + std::to_string(c.answer)), std::string::npos)
            << shown.text;
    }
    // These lines see what the last case left, so its place in the table matters. The box names
    // the injected 5, while the status records 12.
    EXPECT_EQ(dbLayer.status.lastResult, 12);  // after the failed session start
    EXPECT_EQ(dbLayer.status.lastError, 12);
    EXPECT_EQ(dbLayer.status.lastFile, 0);
}

TEST_F(InitDatabaseTest, AFolderWithSomethingElseInItSaysWhatIsThere) {
    std::filesystem::remove_all(DataFolder());
    std::filesystem::create_directories(DataFolder());
    home_.WriteFile("data/data.mdb", std::string(20000, 'x'));
    EXPECT_EQ(InitDatabase(), 0);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_NE(presenter_.messages()[0].text.find("holds no practice database"), std::string::npos)
        << presenter_.messages()[0].text;
}

using SessionTest = DbLayerTest;

TEST_F(SessionTest, ASecondStartReplacesTheSessionWithoutEndingTheFirst) {
    StartLayer();
    const uint16_t first = dbLayer.session;
    CountFromHere();
    EXPECT_EQ(DbStartSession(), 0);
    EXPECT_NE(dbLayer.session, 0);
    EXPECT_NE(dbLayer.session, first);
    EXPECT_EQ(CallCount(Call::EndSession), 0u);
}

TEST_F(SessionTest, EndingClearsTheSessionAndStatusButKeepsTheSlots) {
    StartLayer();
    // Made-up handles, with no table open, show that ending a session leaves both slot arrays
    // untouched.
    dbLayer.fileHandles[4] = 77;
    dbLayer.setHandles[4] = 78;
    dbLayer.status = DbStatus{9, 9, 9};
    CountFromHere();
    DbEndSession();
    EXPECT_EQ(CallCount(Call::EndSession), 1u);
    EXPECT_EQ(dbLayer.session, 0);
    EXPECT_EQ(dbLayer.status.lastResult, 0);
    EXPECT_EQ(dbLayer.status.lastError, 0);
    EXPECT_EQ(dbLayer.status.lastFile, 0);
    EXPECT_EQ(dbLayer.fileHandles[4], 77u);
    EXPECT_EQ(dbLayer.setHandles[4], 78u);

    // With the session already 0 the second end must not reach the engine, so the count stays at 1
    // and the status reports 12 instead.
    DbEndSession();
    EXPECT_EQ(CallCount(Call::EndSession), 1u);
    EXPECT_EQ(dbLayer.status.lastResult, 12);
    EXPECT_EQ(dbLayer.status.lastError, 12);
    EXPECT_EQ(dbLayer.status.lastFile, 0);
}

using RetrySettingsTest = DbLayerTest;

TEST_F(RetrySettingsTest, ThePauseIsCappedAndBoundsTheRetries) {
    struct Case {
        const char* profile;  // the QLCTREEM section's lines
        int32_t retryCount;
        int32_t pauseMs;
    };
    // The pause is held to 200, then the retries to 2000 divided by the pause. For 20 retries of
    // 150 the product is 3000, so the count becomes 2000 / 150 = 13. An empty section gives the
    // defaults 10 and 0, and a negative retry count or pause is kept as written.
    const Case cases[] = {
        {"", 10, 0},
        {"RETRY=10\nPAUSE=500\n", 10, 200},  // 10 x 200 is not above 2000
        {"RETRY=20\nPAUSE=150\n", 13, 150},
        {"RETRY=2147483647\nPAUSE=200\n", 10, 200},
        {"RETRY=2147483647\nPAUSE=1\n", 2000, 1},
        // Without a pause the calls are counted as with the shortest one.
        {"RETRY=1000000\nPAUSE=0\n", 2000, 0},
        {"RETRY=2147483647\n", 2000, 0},
        {"RETRY=1000000\nPAUSE=-40\n", 2000, -40},
        {"RETRY=2000\nPAUSE=0\n", 2000, 0},
        {"RETRY=1999\n", 1999, 0},
        {"RETRY=-3\nPAUSE=100\n", -3, 100},
        {"RETRY=0\n", 0, 0},
    };
    for (const Case& c : cases) {
        home_.WriteProfile(std::string("[QLCTREEM]\n") + c.profile);
        dbLayer = DbLayer{};
        // No case expects 555, so a count that LoadRetrySettings failed to write would show.
        dbLayer.retryCount = 555;
        LoadRetrySettings();
        EXPECT_EQ(dbLayer.retryCount, c.retryCount) << c.profile;
        EXPECT_EQ(dbLayer.pauseMs, c.pauseMs) << c.profile;
    }
}

}  // namespace
