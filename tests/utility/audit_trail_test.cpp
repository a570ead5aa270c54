// The audit trail: chained lines appended under a lock, their fields read back, and the
// chain check finding an edited, a removed and a cut line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "corvane/audit.h"
#include "corvane/users.h"
#include "qlm32.h"
#include "tests/support/temp_suite_home.h"
#include "tests/support/test_files.h"

namespace {

using corvane::AppendAuditEntry;
using corvane::AuditTrailPath;
using corvane::ReadAuditTrail;
using corvane::VerifyAuditFile;
using daybrook::testing::ReadFile;
using daybrook::testing::TempSuiteHome;

// Each test has a home of its own and so starts without a trail, which is why the expected numbers
// begin at 1.
class AuditTrail : public ::testing::Test {
  protected:
    void SetUp() override { corvane::NoteSignedOn("alice"); }
    void TearDown() override { corvane::NoteSignedOn(""); }

    // Three entries, then the file's lines.
    std::vector<std::string> ThreeLines() {
        for (int run = 1; run <= 3; ++run) {
            // The rows values are 10, 20 and 30, so a test can find a line by its value.
            AppendAuditEntry({{"event", "start"}, {"rows", std::to_string(run * 10), true}});
        }
        std::vector<std::string> lines;
        std::ifstream in(AuditTrailPath());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Truncating an existing file keeps its permissions, so the trail stays private and is not
    // refused for its mode. Each line gets its line end back, which getline had removed.
    void Rewrite(const std::vector<std::string>& lines) {
        std::ofstream out(AuditTrailPath(), std::ios::trunc);
        for (const std::string& line : lines) {
            out << line << '\n';
        }
    }

    TempSuiteHome home;
};

TEST_F(AuditTrail, EntriesAreNumberedStampedAndPrivate) {
    EXPECT_EQ(AppendAuditEntry({{"program", "daybrook"}, {"rows", "12", true}}), 1);
    EXPECT_EQ(AppendAuditEntry({{"path", "a \"quoted\"\ttab \xE9 caf\xC3\xA9"}}), 2);

    const auto lines = ReadAuditTrail();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Field("seq"), "1");
    // The first line has no line before it to hash, so its prev is 64 zeros.
    EXPECT_EQ(lines[0].Field("prev"), std::string(64, '0'));
    EXPECT_EQ(lines[0].Field("user"), "alice");
    EXPECT_EQ(lines[0].Field("program"), "daybrook");
    // The raw text is searched because Field would not show whether the number was written without
    // quotes.
    EXPECT_NE(lines[0].text.find("\"rows\":12"), std::string::npos);
    // A UTC time to the second fits this shape: 10 characters of date, a T, 8 of time and a Z make
    // 20.
    EXPECT_EQ(lines[0].Field("time").size(), 20u);
    EXPECT_EQ(lines[0].Field("time").back(), 'Z');
    // A byte that is no UTF-8 is written as its code point; UTF-8 stays as it is.
    EXPECT_EQ(lines[1].Field("path"), "a \"quoted\"\ttab \xC3\xA9 caf\xC3\xA9");
    // The tab came back through Field, yet the stored line may hold it only in escaped form.
    EXPECT_EQ(lines[1].text.find('\t'), std::string::npos);

    struct stat info {};
    ASSERT_EQ(stat(AuditTrailPath().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(VerifyAuditFile().intact);
    EXPECT_EQ(VerifyAuditFile().lines, 2);
}

TEST_F(AuditTrail, ChainFindsEditedRemovedAndForeignLines) {
    const std::vector<std::string> lines = ThreeLines();
    ASSERT_EQ(lines.size(), 3u);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int brokenLine;
    };
    std::string edited = lines[1];
    // The text replaced is 9 characters long, and so is the new one. The line stays well formed
    // with its own seq and prev, so only its hash gives the edit away.
    edited.replace(edited.find("\"rows\":20"), 9, "\"rows\":21");
    const std::vector<Case> cases = {
        {"an edited line", {lines[0], edited, lines[2]}, 3},
        {"a removed line", {lines[0], lines[2]}, 2},
        {"the first line removed", {lines[1], lines[2]}, 1},
        {"a foreign line", {lines[0], "not json", lines[2]}, 2},
    };
    for (const Case& c : cases) {
        Rewrite(c.lines);
        const auto check = VerifyAuditFile();
        EXPECT_FALSE(check.intact) << c.what;
        EXPECT_EQ(check.brokenLine, c.brokenLine) << c.what;
        EXPECT_FALSE(check.why.empty()) << c.what;
    }
}

TEST_F(AuditTrail, RefusesToAppendAfterADamagedLastLine) {
    const std::vector<std::string> lines = ThreeLines();
    // Rewrite ends this broken line with a line end, so it does not pass for a write cut short,
    // which the next append would seal; the append refuses instead.
    Rewrite({lines[0], "{\"seq\":"});
    EXPECT_THROW(AppendAuditEntry({{"event", "start"}}), corvane::AuditTrailError);
}

TEST_F(AuditTrail, ALineCutShortByACrashIsSealedByTheNextAppend) {
    const std::vector<std::string> lines = ThreeLines();
    struct Case {
        const char* what;
        std::string cut;  // what the crash left after the first line
    };
    const Case cases[] = {{"a line without its line end", lines[1]},
                          {"half a line", lines[1].substr(0, 40)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(AuditTrailPath(), std::ios::trunc);
            // The missing line end is what marks the second line as cut, even in the first case,
            // where the entry itself is whole.
            out << lines[0] << '\n' << c.cut;
        }
        // The cut line uses up no number: the seal takes seq 2 and the new entry 3, although the
        // file then has four lines.
        EXPECT_EQ(AppendAuditEntry({{"event", "start"}}), 3);
        const auto trail = ReadAuditTrail();
        ASSERT_EQ(trail.size(), 4u);
        EXPECT_EQ(trail[1].text, c.cut);
        EXPECT_EQ(trail[2].Field("event"), "sealed");
        EXPECT_EQ(trail[2].Field("seq"), "2");
        EXPECT_EQ(trail[3].Field("event"), "start");
        const auto check = VerifyAuditFile();
        EXPECT_TRUE(check.intact) << check.why;
        EXPECT_EQ(check.sealedLines, 1);

        // The seal holds the cut line's hash: changing it afterwards shows.
        std::string content = ReadFile(AuditTrailPath());
        // Flipping one bit of the cut line's eleventh byte changes its content but not its length.
        content[content.find(c.cut) + 10] ^= 1;
        // The temporary stream closes at the end of this statement, so the change is in the file
        // before the check reads it.
        std::ofstream(AuditTrailPath(), std::ios::trunc) << content;
        EXPECT_FALSE(VerifyAuditFile().intact);
        // The break is reported at the cut line, position 2, rather than at the seal after it.
        EXPECT_EQ(VerifyAuditFile().brokenLine, 2);
    }
}

TEST_F(AuditTrail, AWriteTheDiskTookInPartIsTakenBack) {
    ThreeLines();
    const std::string before = ReadFile(AuditTrailPath());
    {
        // Room for a few bytes of the next line only, as on a disk that fills up.
        const daybrook::testing::FileSizeLimit fullDisk(before.size() + 20);
        // The message matters as well as the type, so the exception is caught by hand. The size
        // limit ends with the enclosing block, before the append that must succeed.
        try {
            AppendAuditEntry({{"event", "start"}});
            ADD_FAILURE() << "the append succeeded";
        } catch (const corvane::AuditTrailError& error) {
            EXPECT_NE(std::string(error.what()).find("the trail is as it was"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(ReadFile(AuditTrailPath()), before);
    // Had the partial line been left behind, this append would have sealed it as 4 and returned 5.
    EXPECT_EQ(AppendAuditEntry({{"event", "start"}}), 4);
    EXPECT_TRUE(VerifyAuditFile().intact);
}

TEST_F(AuditTrail, RefusesATrailOthersCanReadOrALink) {
    AppendAuditEntry({{"event", "start"}});
    ASSERT_EQ(chmod(AuditTrailPath().c_str(), 0644), 0);
    EXPECT_THROW(AppendAuditEntry({{"event", "start"}}), corvane::AuditTrailError);
    EXPECT_THROW(ReadAuditTrail(), corvane::AuditTrailError);

    ASSERT_EQ(unlink(AuditTrailPath().c_str()), 0);
    const std::string target = home.path() + "/elsewhere";
    { std::ofstream(target) << ""; }
    // The target is private and empty, so the link itself is the only reason left to refuse, and
    // its staying empty shows that nothing was written through it.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(symlink(target.c_str(), AuditTrailPath().c_str()), 0);
    EXPECT_THROW(AppendAuditEntry({{"event", "start"}}), corvane::AuditTrailError);
    EXPECT_EQ(ReadFile(target), "");
}

TEST_F(AuditTrail, AFifoAtTheTrailIsRefusedNotWaitedOn) {
    // Opening a FIFO to read normally blocks until a writer comes, so a careless open would hang
    // the test. Mode 0600 keeps permissions from being the reason for the refusal.
    ASSERT_EQ(mkfifo(AuditTrailPath().c_str(), 0600), 0);
    EXPECT_THROW(ReadAuditTrail(), corvane::AuditTrailError);
    EXPECT_THROW(VerifyAuditFile(), corvane::AuditTrailError);
    EXPECT_THROW(AppendAuditEntry({{"event", "start"}}), corvane::AuditTrailError);
}

TEST_F(AuditTrail, CallTellsWhyItFailed) {
    const QlmAuditField fields[] = {{"event", "start", 0}, {"rows", "7", 1}};
    char reason[200] = "unchanged";
    // The C call returns the entry's number, which starts at 1, so 0 is free to mean failure, with
    // the cause written to the caller's buffer.
    EXPECT_EQ(QLM_AuditAppend(fields, 2, reason, sizeof reason), 1);
    EXPECT_EQ(QLM_AuditAppend(fields, 2, reason, sizeof reason), 2);
    ASSERT_EQ(chmod(AuditTrailPath().c_str(), 0660), 0);
    EXPECT_EQ(QLM_AuditAppend(fields, 2, reason, sizeof reason), 0);
    EXPECT_NE(std::string(reason).find("group or others"), std::string::npos) << reason;
}

}  // namespace
