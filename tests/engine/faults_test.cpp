// Fault injection: chosen calls answer chosen numbers, after skipped calls, a number of times,
// and touch nothing else; the rules' text; the call counts.
#include "engine_fixture.h"

namespace {

using daybrook::testing::engine::EngineTest;
using daybrook::testing::engine::LogEntry;
using daybrook::testing::engine::Patient;
using daybrook::testing::engine::Record;
namespace faults = qlmdb::faults;
using faults::Call;

// The rule covers two calls: both answer XRB_CHANGED, and the third finds the patient. The count
// is 3 because it takes in the calls that were really carried out as well as the injected ones.
TEST_P(EngineTest, AnInjectedReadAnswersItsNumberAndLeavesTheBuffer) {
    Add(Patient(1, "Fir"), 19);
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    faults::Inject(Call::FindRec, XRB_CHANGED, 2);
    const int32_t id = 1;
    // A patient record is 558 bytes; filling the buffer with 7 makes a write by a failed read
    // show.
    std::vector<std::byte> buffer(558, std::byte{7});
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(XRB_FindRec(f, 20, &id, buffer.data()), XRB_CHANGED);
        EXPECT_EQ(XRB_GetLastResultNum(s), XRB_CHANGED);
        EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_CHANGED);
        EXPECT_EQ(XRB_GetLastFileNum(s), 19);
        EXPECT_EQ(buffer, std::vector<std::byte>(558, std::byte{7}));
    }
    EXPECT_EQ(XRB_FindRec(f, 20, &id, buffer.data()), XRB_OK);
    EXPECT_EQ(faults::CallCount(Call::FindRec), 3u);
}

TEST_P(EngineTest, AnInjectedNextLeavesTheSetWhereItWas) {
    for (int32_t id = 1; id <= 5; ++id) {
        Add(LogEntry(id, 3, 3), 52);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    // The first two steps pass and read entries 2 and 3, the third answers 5 without moving, and
    // the fourth reads entry 4. So a caller that steps again after the fault neither loses nor
    // repeats an entry.
    faults::InjectRules("NextRecInSet:skip=2:status=5:times=1");
    Record buffer(52);
    const int32_t day = 3;
    const XRB_SET set = XRB_StartSet(f, 60, 0, &day, buffer.data(), 4);
    ASSERT_NE(set, 0u);
    // StartSet has already read the first record into the buffer, so the walk begins with it.
    std::vector<int64_t> seen{buffer.GetInt("entryId")};
    std::vector<int16_t> statuses;
    for (int i = 0; i < 6; ++i) {
        const int16_t read = XRB_NextRecInSet(set, buffer.data());
        // The step returns 0 both for the fault and at the end of the set; the session's error
        // number tells them apart.
        statuses.push_back(XRB_GetLastErrorNum(s));
        if (read != 0) {
            seen.push_back(buffer.GetInt("entryId"));
        }
    }
    EXPECT_EQ(statuses, (std::vector<int16_t>{0, 0, 5, 0, 0, XRB_NO_RECORD}));
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

TEST_P(EngineTest, AKeyedRuleHitsOnlyTheCallsOfItsKey) {
    for (int32_t id = 1; id <= 4; ++id) {
        Add(LogEntry(id, id <= 2 ? 3 : 4, 3), 52);
    }
    Add(Patient(1, "Fir"), 19);
    Add(Patient(2, "Sec"), 19);
    const XRB_SESSION s = Session();
    const XRB_FILE log = Open(s, 52);
    const XRB_FILE patients = Open(s, 19);
    // The first step after day 4's start, and the finds of patient 2, whoever else calls in between.
    faults::InjectRules("NextRecInSet:key=4:status=5,FindRec:key=2:status=42:times=0");
    Record buffer(52);
    std::vector<int16_t> steps;
    for (const int32_t day : {3, 4}) {
        // The 4 bytes given are half of the 8-byte key 60, so the set takes the entries of one
        // entry date. NextRecInSet is passed no key: its keyed rule goes by the value the set was
        // started with.
        const XRB_SET set = XRB_StartSet(log, 60, 0, &day, buffer.data(), 4);
        ASSERT_NE(set, 0u);
        for (int i = 0; i < 3; ++i) {
            XRB_NextRecInSet(set, buffer.data());
            steps.push_back(XRB_GetLastErrorNum(s));
        }
    }
    // Day 3 reads entry 2, then meets the end twice. Day 4 meets the fault once, as a rule without
    // times hits once, then reads entry 4 and meets the end.
    EXPECT_EQ(steps, (std::vector<int16_t>{0, XRB_NO_RECORD, XRB_NO_RECORD, 5, 0, XRB_NO_RECORD}));
    std::vector<std::byte> patient(558);
    for (const int32_t id : {1, 2, 1, 2}) {
        EXPECT_EQ(XRB_FindRec(patients, 20, &id, patient.data()), id == 2 ? XRB_BUSY : XRB_OK);
    }
    // A key shorter than the rule's integer never matches it.
    faults::InjectForKey(Call::StartSet, 3, 207);
    const int16_t shortDay = 3;
    // This start does not use up the rule, which the 4-byte start after it still meets.
    EXPECT_NE(XRB_StartSet(log, 60, 0, &shortDay, buffer.data(), 2), 0u);
    const int32_t day = 3;
    EXPECT_EQ(XRB_StartSet(log, 60, 0, &day, buffer.data(), 4), 0u);
    EXPECT_EQ(XRB_GetLastErrorNum(s), 207);
}

TEST_P(EngineTest, InjectedOpensAndStartsFailAsTheyWould) {
    Add(LogEntry(1, 3, 3), 52);
    const XRB_SESSION s = Session();
    faults::InjectRules("OpenFile:status=14,StartSet:status=160:times=6,EndSession:status=9");
    EXPECT_EQ(XRB_OpenFile(s, 52), 0u);
    EXPECT_EQ(XRB_GetLastErrorNum(s), 14);
    EXPECT_EQ(XRB_GetLastFileNum(s), 52);
    const XRB_FILE f = Open(s, 52);
    Record buffer(52);
    const int32_t day = 3;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(XRB_StartSet(f, 60, 0, &day, buffer.data(), 4), 0u);
        EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_CHANGED);
    }
    EXPECT_NE(XRB_StartSet(f, 60, 0, &day, buffer.data(), 4), 0u);
    // TearDown removes the rules before it ends the sessions, so this session is really ended
    // there.
    EXPECT_EQ(XRB_EndSession(s), 9);
    EXPECT_EQ(XRB_GetLastErrorNum(s), 9);  // the session is still there
    EXPECT_EQ(faults::CallCount(Call::StartSet), 7u);
    EXPECT_EQ(faults::CallCount(Call::OpenFile), 2u);
}

TEST_P(EngineTest, ForeverRulesAndCountsStopAtReset) {
    faults::Inject(Call::InitDataBase, XRB_INIT_FAILED, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(XRB_InitDataBase(dir.db().c_str()), XRB_INIT_FAILED);
    }
    faults::Inject(Call::StartSession, 1);
    EXPECT_EQ(XRB_StartSession(1), 0);
    faults::Reset();
    EXPECT_EQ(faults::CallCount(Call::InitDataBase), 0u);
    EXPECT_EQ(XRB_InitDataBase(dir.db().c_str()), XRB_INIT_READY);
    EXPECT_EQ(faults::CallCount(Call::InitDataBase), 0u);  // off: not counted
    // Turns counting on without a rule; Session then makes the one InitDataBase call counted
    // below.
    faults::StartCounting();
    const XRB_SESSION s = Session();
    Open(s, 19);
    EXPECT_EQ(faults::CallCount(Call::InitDataBase), 1u);
    EXPECT_EQ(faults::CallCount(Call::OpenFile), 1u);
    EXPECT_EQ(faults::CallCount(Call::FindRec), 0u);
}

TEST(FaultRules, BadRulesAreRefusedWhole) {
    // In the sixth text the first rule is good but the second has no status, so neither may take
    // effect. 99999 does not fit a 16-bit status, and 3000000000 is above 2147483647, the largest
    // 32-bit signed key.
    for (const char* rules :
         {"Nope:status=1", "FindRec", "FindRec:status=x", "FindRec:status=0",
          "FindRec:status=1:color=2", "FindRec:status=1,EndSet:times=2", "FindRec:status=99999",
          "FindRec:status=1:key=x", "FindRec:status=1:key=3000000000"}) {
        try {
            faults::InjectRules(rules);
            ADD_FAILURE() << rules;
        } catch (const qlmdb::Error& e) {
            EXPECT_EQ(e.kind(), qlmdb::ErrorKind::BadRule) << rules;
        }
    }
    EXPECT_EQ(XRB_OpenFile(0, 19), 0u);
    EXPECT_EQ(faults::CallCount(Call::OpenFile), 0u);  // nothing was turned on
    EXPECT_EQ(faults::CallByName("NextRecInSet"), Call::NextRecInSet);
    // Names match by exact case, and Count_ is the answer for a name that is no call.
    EXPECT_EQ(faults::CallByName("nextrecinset"), Call::Count_);
}

}  // namespace
