// Sets: key order of integers and dates, prefixes of whole and cut segments, sets that are
// never ended, several sets at once, and sets that run while records are written.
#include <climits>

#include "engine_fixture.h"

namespace {

using daybrook::testing::engine::EngineTest;
using daybrook::testing::engine::LogEntry;
using daybrook::testing::engine::Patient;
using daybrook::testing::engine::Record;

using Values = std::vector<int64_t>;

// Ids are added out of order and include both signs. Compared as unsigned numbers, -1 would land
// after INT_MAX; compared as little-endian bytes, 256 (00 01 00 00) would land before 1 (01 00 00
// 00). The expected order fails on either mistake.
TEST_P(EngineTest, IntegerKeysComeInNumericOrder) {
    for (int32_t id : {256, -1, INT_MAX, 0, -5, 70000, INT_MIN, 1}) {
        Add(Patient(id, "P"), 19);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    // A null value of length 0 narrows nothing, so the walk covers the whole index.
    EXPECT_EQ(Walk(s, f, 20, nullptr, 0, "patientId", 19),
              (Values{INT_MIN, -5, -1, 0, 1, 256, 70000, INT_MAX}));
    // The list alone cannot tell a walk that ran out of records from one that stopped on an error,
    // so the status it ended with is checked too.
    EXPECT_EQ(endStatus, XRB_NO_RECORD);
}

TEST_P(EngineTest, ADaysEntriesComeInEntryIdOrder) {
    // entry date, entry id; procedure dates differ so that the two date keys disagree.
    const std::pair<int32_t, int32_t> entries[] = {{2, 30}, {-3, 7}, {2, 10}, {1, 99},
                                                   {2, -4}, {3, 1},  {-3, 2}, {2, 20}};
    for (auto [date, id] : entries) {
        Add(LogEntry(id, date, 100 - id), 52);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    int32_t day = 2;
    // Four bytes of value cover the date segment alone; the entry id, the next segment, then
    // orders what matches, with -4 ahead of 10.
    EXPECT_EQ(Walk(s, f, 60, &day, 4, "entryId", 52), (Values{-4, 10, 20, 30}));
    day = -3;
    EXPECT_EQ(Walk(s, f, 60, &day, 4, "entryId", 52), (Values{2, 7}));
    // Each entry gives its date once, so -3 appears twice and 2 four times.
    EXPECT_EQ(Walk(s, f, 60, nullptr, 0, "entryDate", 52), (Values{-3, -3, 1, 2, 2, 2, 2, 3}));
    // Day 4 lies past the last stored date, 3, so the search runs off the end of the index.
    day = 4;
    EXPECT_TRUE(Walk(s, f, 60, &day, 4, "entryId", 52).empty());
    EXPECT_EQ(endStatus, XRB_NO_RECORD);
    // By procedure date (100 - id): ids 30, 20, 10 fall on 70, 80, 90.
    int32_t procDay = 80;
    EXPECT_EQ(Walk(s, f, 59, &procDay, 4, "entryId", 52), (Values{20}));
    // The full key (date + id) as the value, 8 bytes significant: exactly that entry.
    const int32_t full[2] = {2, 20};
    EXPECT_EQ(Walk(s, f, 60, full, 8, "entryId", 52), (Values{20}));
}

TEST_P(EngineTest, ASetAfterSkippedDaysFindsItsOwnDay) {
    // A first day longer than a page, then days that a walk of every other day skips.
    int32_t id = 0;
    // Ids run on from one day to the next: day 3 holds 1 to 40, day 4 holds 41 and 42, day 5 holds
    // 43 to 45 and day 9 holds 46.
    for (const auto& [day, entries] : {std::pair{3, 40}, {4, 2}, {5, 3}, {9, 1}}) {
        for (int i = 0; i < entries; ++i) {
            Add(LogEntry(++id, day, day), 52);
        }
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    int32_t day = 3;
    Record buffer(52);
    // This set stays at the first entry of day 3 and is never stepped or ended, so the walks below
    // start while another set is open on the same index.
    ASSERT_NE(XRB_StartSet(f, 60, 0, &day, buffer.data(), 4), 0u);
    day = 5;
    EXPECT_EQ(Walk(s, f, 60, &day, 4, "entryId", 52), (Values{43, 44, 45}));
    day = 9;
    EXPECT_EQ(Walk(s, f, 60, &day, 4, "entryId", 52), (Values{46}));
    // Day 4 lies behind the places just reached, so a search that only moved forward from the last
    // one would miss it.
    day = 4;
    EXPECT_EQ(Walk(s, f, 60, &day, 4, "entryId", 52), (Values{41, 42}));
}

TEST_P(EngineTest, PrefixesOfOneAndTwoBytesSelectByLeadingSegments) {
    const std::pair<uint8_t, uint8_t> defs[] = {{2, 1}, {1, 9}, {1, 2}, {6, 1}, {1, 200}, {0, 5}};
    for (auto [type, number] : defs) {
        Record d(44);
        d.Set("defType", type).Set("defNumber", number);
        Add(d, 44);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 44);
    const uint8_t one[2] = {1, 9};
    // With one byte significant the 9 in the value is ignored and all of type 1 matches. The
    // number 200 comes last because the segment is unsigned; as a signed byte it would be -56 and
    // come first.
    EXPECT_EQ(Walk(s, f, 45, one, 1, "defNumber", 44), (Values{2, 9, 200}));
    EXPECT_EQ(Walk(s, f, 45, one, 2, "defNumber", 44), (Values{9}));
    // No record has type 3, and the first key after it belongs to type 6. The set must come back
    // empty, not start on that neighbour.
    const uint8_t three[2] = {3, 0};
    EXPECT_TRUE(Walk(s, f, 45, three, 1, "defNumber", 44).empty());
    EXPECT_EQ(endStatus, XRB_NO_RECORD);
}

TEST_P(EngineTest, APrefixCutInsideAnIntegerComparesRecordBytes) {
    // Two leading bytes of a little-endian id are its low 16 bits.
    for (int32_t id : {131073, 257, 1, 65537, -65535}) {
        // In their low 16 bits 131073, 1, 65537 and -65535 all hold 1, while 257 holds 257. In
        // numeric order 257 stands between 1 and 65537, so the matches are not adjacent, and a set
        // that stopped at the first mismatch would lose the last two.
        Add(Patient(id, "P"), 19);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    const int32_t low = 1;
    EXPECT_EQ(Walk(s, f, 20, &low, 2, "patientId", 19), (Values{-65535, 1, 65537, 131073}));
}

TEST_P(EngineTest, ProviderKindAndFeeScheduleNamesAreSets) {
    for (auto [kind, id] : {std::pair{2, "S1"}, {1, "DR2"}, {3, "OP1"}, {1, "DR1"}}) {
        Record r(6);
        // The schedule is derived from the kind, so the value read back shows which kind a record
        // came from. Both records of kind 1 give 10, so their order is not tested.
        r.Set("kind", kind).Set("id", id).Set("feeSchedule", kind * 10);
        Add(r, 6);
    }
    for (auto [group, number] : {std::pair{1, 1}, {0, 2}, {0, 1}, {-1, 1}}) {
        Record r(106);
        r.Set("group", group).Set("number", number).Set("name", "Std");
        Add(r, 106);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE providers = Open(s, 6);
    const uint8_t kind = 1;
    EXPECT_EQ(Walk(s, providers, 7, &kind, 1, "feeSchedule", 6), (Values{10, 10}));
    // The file is opened here by the number of its key, 107, though its records were added under
    // 106.
    const XRB_FILE fees = Open(s, 107);
    // Only the first four bytes count, which select group 0. The 1 in the fifth byte is past the
    // given length and must not narrow the set to one number. Groups -1 and 1 are neighbours on
    // both sides that must stay out.
    uint8_t value[10] = {0, 0, 0, 0, 1, 0};
    EXPECT_EQ(Walk(s, fees, 107, value, 4, "number", 106), (Values{1, 2}));
}

TEST_P(EngineTest, TenThousandSetsNeverEndedCostNothingTheFileDoesNotFree) {
    for (int32_t id = 1; id <= 3; ++id) {
        Add(LogEntry(id, 5, 5), 52);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    Record buffer(52);
    const int32_t day = 5;
    std::vector<XRB_SET> sets;
    for (int i = 0; i < 10000; ++i) {
        // All the sets share one buffer and one day, so each starts on entry 1 and has 2 and 3
        // still to come.
        sets.push_back(XRB_StartSet(f, 60, 0, &day, buffer.data(), 4));
        ASSERT_NE(sets.back(), 0u);
    }
    // Each still walks from where it is: the last one, then the first.
    ASSERT_EQ(XRB_NextRecInSet(sets.back(), buffer.data()), 1);
    EXPECT_EQ(buffer.GetInt("entryId"), 2);
    ASSERT_EQ(XRB_NextRecInSet(sets.front(), buffer.data()), 1);
    // The first set also gives 2, so the step of the last set did not move it.
    EXPECT_EQ(buffer.GetInt("entryId"), 2);
    ASSERT_EQ(XRB_NextRecInSet(sets.back(), buffer.data()), 1);
    EXPECT_EQ(buffer.GetInt("entryId"), 3);
    EXPECT_EQ(XRB_NextRecInSet(sets.back(), buffer.data()), 0);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
    EXPECT_EQ(XRB_NextRecInSet(sets.back(), buffer.data()), 0);  // and stays at its end
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);

    EXPECT_EQ(XRB_EndSet(sets[17]), XRB_OK);
    // An ended handle names no set any more, so a second end is reported and not taken as done.
    EXPECT_EQ(XRB_EndSet(sets[17]), XRB_NO_SET);
    ASSERT_EQ(XRB_CloseFile(f), XRB_OK);  // frees the others
    // This set was never ended by itself; closing its file is what makes the handle stale.
    EXPECT_EQ(XRB_NextRecInSet(sets[18], buffer.data()), 0);
    EXPECT_EQ(XRB_EndSet(sets.front()), XRB_NO_SET);
    EXPECT_EQ(XRB_EndSet(0), XRB_NO_SET);
}

TEST_P(EngineTest, InterleavedSetsAndReadsKeepTheirPlaces) {
    for (int32_t id = 1; id <= 6; ++id) {
        // Ids 1 to 3 fall on day 1 and 4 to 6 on day 2, but all six share procedure date 1, so the
        // set by procedure date crosses both days.
        Add(LogEntry(id, id <= 3 ? 1 : 2, 1), 52);
        Add(Patient(id, "P"), 19);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE log = Open(s, 52);
    const XRB_FILE patients = Open(s, 19);
    Record a(52);
    Record b(52);
    Record c(52);
    Record p(19);
    const int32_t day1 = 1;
    const int32_t day2 = 2;
    const XRB_SET first = XRB_StartSet(log, 60, 0, &day1, a.data(), 4);
    const XRB_SET second = XRB_StartSet(log, 60, 0, &day2, b.data(), 4);
    const XRB_SET byProc = XRB_StartSet(log, 59, 0, &day1, c.data(), 4);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_NE(byProc, 0u);
    Values fromFirst{a.GetInt("entryId")};
    Values fromSecond{b.GetInt("entryId")};
    // Each round steps the second set, finds a patient in another file, then steps the first set,
    // so neither set is stepped twice in a row.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(XRB_NextRecInSet(second, b.data()), 1);
        fromSecond.push_back(b.GetInt("entryId"));
        int32_t id = 6 - i;
        ASSERT_EQ(XRB_FindRec(patients, 20, &id, p.data()), XRB_OK);
        ASSERT_EQ(XRB_NextRecInSet(first, a.data()), 1);
        fromFirst.push_back(a.GetInt("entryId"));
    }
    EXPECT_EQ(fromFirst, (Values{1, 2, 3}));
    EXPECT_EQ(fromSecond, (Values{4, 5, 6}));
    // Entry 4 follows 3 in the index but belongs to day 2, so the set ends here.
    EXPECT_EQ(XRB_NextRecInSet(first, a.data()), 0);
    // The third set has not been stepped since its start, and its own buffer still holds that
    // first record.
    EXPECT_EQ(c.GetInt("entryId"), 1);
    ASSERT_EQ(XRB_NextRecInSet(byProc, c.data()), 1);
    EXPECT_EQ(c.GetInt("entryId"), 2);
}

TEST_P(EngineTest, FindsOnADuplicatesKeyBetweenStepsLeaveTheSetInPlace) {
    // Codes "B" with ids 1..4 and "C" with 5: the set walks "B", finds move the same index.
    for (int32_t id = 1; id <= 5; ++id) {
        Record r(1);
        r.Set("codeText", id <= 4 ? "B" : "C").Set("codeId", id);
        Add(r, 1);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE codes = Open(s, 1);
    Record step(1);
    Record found(1);
    char b[60] = "B";
    char c[60] = "C";
    const XRB_SET set = XRB_StartSet(codes, 3, 0, b, step.data(), 1);
    ASSERT_NE(set, 0u);
    Values walked{step.GetInt("codeId")};
    // Finding C lands beyond the last B, and finding B goes back among them. A set that took its
    // place from the index's latest find would skip or repeat codes.
    for (char* other : {c, b, c}) {
        ASSERT_EQ(XRB_FindRec(codes, 3, other, found.data()), XRB_OK);
        ASSERT_EQ(XRB_NextRecInSet(set, step.data()), 1);
        walked.push_back(step.GetInt("codeId"));
    }
    EXPECT_EQ(walked, (Values{1, 2, 3, 4}));
    // The record after code 4 is the C, which does not match the one-byte value.
    EXPECT_EQ(XRB_NextRecInSet(set, step.data()), 0);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
}

TEST_P(EngineTest, ASetGoesOnOverWhatWasWrittenMeanwhile) {
    for (int32_t id = 10; id <= 50; id += 10) {
        Add(LogEntry(id, 9, 9), 52);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    Record buffer(52);
    const int32_t day = 9;
    const XRB_SET set = XRB_StartSet(f, 60, 0, &day, buffer.data(), 4);
    ASSERT_EQ(XRB_NextRecInSet(set, buffer.data()), 1);  // at 20
    Add(LogEntry(25, 9, 9), 52);                         // ahead: seen
    Add(LogEntry(15, 9, 9), 52);                         // behind: not seen again
    // Entry 30 was ahead of the set when it stood at 20, so a record read in advance would still
    // show up in the rest.
    const int32_t gone = 30;
    writer->Delete(53, qlmdb::RecordBytes(reinterpret_cast<const std::byte*>(&gone), 4));
    Values rest;
    while (XRB_NextRecInSet(set, buffer.data()) != 0) {
        rest.push_back(buffer.GetInt("entryId"));
    }
    EXPECT_EQ(rest, (Values{25, 40, 50}));
    // A step gives 0 on failure as well as at the end, so the status confirms that the loop ran
    // out of records.
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
}

TEST_P(EngineTest, StartSetRefusesWhatItCannotRead) {
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    Record buffer(52);
    const int32_t day = 1;
    EXPECT_EQ(XRB_StartSet(f, 60, 0, &day, buffer.data(), 4), 0u);  // empty table
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
    // The failed start reports the file, 52, and not the key, 60.
    EXPECT_EQ(XRB_GetLastFileNum(s), 52);
    // Key 20 belongs to the patients' file, so it is refused on this one.
    EXPECT_EQ(XRB_StartSet(f, 20, 0, &day, buffer.data(), 4), 0u);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BAD_KEY);
    EXPECT_EQ(XRB_StartSet(f, 60, 0, &day, buffer.data(), -1), 0u);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BAD_KEY);
}

// A step or an end on a handle that names no set (0 after a start that failed, or one
// ended) answers 203 in the status of the session whose call came last, not that call's.
TEST_P(EngineTest, AStepOnNoSetSaysSoInTheLatestSessionsStatus) {
    Add(LogEntry(1, 5, 5), 52);
    const XRB_SESSION a = Session();
    const XRB_SESSION b = Session();
    const XRB_FILE fa = Open(a, 52);
    const XRB_FILE fb = Open(b, 52);
    Record buffer(52);
    const int32_t emptyDay = 4;
    const int32_t day = 5;
    const XRB_SET ended = XRB_StartSet(fb, 60, 0, &day, buffer.data(), 4);
    ASSERT_NE(ended, 0u);
    ASSERT_EQ(XRB_EndSet(ended), XRB_OK);

    // The failed start makes a the latest session and leaves it a status other than the one
    // expected next.
    EXPECT_EQ(XRB_StartSet(fa, 60, 0, &emptyDay, buffer.data(), 4), 0u);
    ASSERT_EQ(XRB_GetLastErrorNum(a), XRB_NO_RECORD);
    // Handle 0 leads to no session, which is why the answer goes to the latest one, a.
    EXPECT_EQ(XRB_NextRecInSet(0, buffer.data()), 0);
    EXPECT_EQ(XRB_GetLastResultNum(a), XRB_NO_SET);
    EXPECT_EQ(XRB_GetLastErrorNum(a), XRB_NO_SET);
    EXPECT_EQ(XRB_GetLastFileNum(a), 0);
    EXPECT_EQ(XRB_GetLastErrorNum(b), XRB_OK);  // b's last call was the end

    // Key 53 looks up an entry id, and no entry has id 5. The miss makes b the latest session with
    // a status that the next call must replace.
    ASSERT_EQ(XRB_FindRec(fb, 53, &day, buffer.data()), XRB_NO_RECORD);
    EXPECT_EQ(XRB_NextRecInSet(ended, buffer.data()), 0);
    EXPECT_EQ(XRB_GetLastErrorNum(b), XRB_NO_SET);
    // The find is repeated to clear the status left by the step; otherwise the check after the end
    // would pass on the old value.
    ASSERT_EQ(XRB_FindRec(fb, 53, &day, buffer.data()), XRB_NO_RECORD);
    EXPECT_EQ(XRB_EndSet(ended), XRB_NO_SET);
    EXPECT_EQ(XRB_GetLastErrorNum(b), XRB_NO_SET);
    EXPECT_EQ(XRB_GetLastErrorNum(a), XRB_NO_SET);  // a's own status, unchanged since
}

}  // namespace
