// daybrook-db audit: the runs of the trail as a table and as stored lines, filtered by day
// and user, and the chain check's exit status and the line it names.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "corvane/audit.h"
#include "corvane/users.h"
#include "tests/support/temp_suite_home.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {

// SetUp leaves five lines in the trail: a start and an end for ann, the same for bob, then a start
// by ann with no end. The tests rely on this order and count, so another run added here changes
// the expected rows, line numbers and totals.
class AuditTool : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.WriteProfile();
        AddRun("ann", "/export/first.txt", "written");
        AddRun("bob", "/export/odd\x1b[2Jname.txt", "write failed");
        // The entries name no user themselves; it comes from the latest NoteSignedOn, which
        // therefore has to come before the append.
        corvane::NoteSignedOn("ann");
        corvane::AppendAuditEntry({{"event", "start"}, {"output", "/export/cut.txt"}});
        corvane::NoteSignedOn("");
    }

    static void AddRun(const std::string& user, const std::string& output,
                       const std::string& outcome) {
        corvane::NoteSignedOn(user);
        // The number returned for the start entry is what the end entry gives as its run, which
        // ties the two together. The trailing true stores a value as a bare number, as in
        // "rows":12, without quotes.
        const long start = corvane::AppendAuditEntry(
            {{"event", "start"}, {"program", "daybrook-report"}, {"output", output}});
        corvane::AppendAuditEntry({{"event", "end"},
                                   {"run", std::to_string(start), true},
                                   {"outcome", outcome},
                                   {"rows", "12", true}});
    }

    const TempSuiteHome home_;  // the child processes inherit CORVANE_HOME
};

TEST_F(AuditTool, ListsOneRowPerRunWithItsOutcome) {
    const ToolResult all = RunTool({"audit", "list"});
    ASSERT_EQ(all.status, 0) << all.err;
    std::vector<std::string> rows;
    std::size_t from = 0;
    while (from < all.out.size()) {
        const std::size_t end = all.out.find('\n', from);
        rows.push_back(all.out.substr(from, end - from));
        from = end + 1;
    }
    ASSERT_EQ(rows.size(), 4u);  // headings and three runs
    // Searching backwards from position 0 can only match at the start, so this tests that the
    // heading begins with "Run".
    EXPECT_EQ(rows[0].rfind("Run", 0), 0u);
    EXPECT_NE(rows[1].find("/export/first.txt"), std::string::npos);
    EXPECT_NE(rows[1].find("written"), std::string::npos);
    EXPECT_NE(rows[2].find("odd\\x1B[2Jname.txt"),
              std::string::npos);  // no escape reaches the terminal
    EXPECT_EQ(all.out.find('\x1b'), std::string::npos);
    EXPECT_NE(rows[3].find("no end entry (interrupted)"), std::string::npos);

    const ToolResult bob = RunTool({"audit", "list", "--user", "bob", "--json"});
    ASSERT_EQ(bob.status, 0) << bob.err;
    const auto lines = corvane::ReadAuditTrail();
    // With --json the stored lines must come out unchanged. Bob's start and end are the third and
    // fourth lines, at indexes 2 and 3.
    EXPECT_EQ(bob.out, lines[2].text + "\n" + lines[3].text + "\n");

    EXPECT_EQ(RunTool({"audit", "list", "--json", "--to", "2000-01-01"}).out, "");
    // A bad argument exits with 2, apart from the 1 that a broken chain gives below.
    EXPECT_EQ(RunTool({"audit", "list", "--from", "yesterday"}).status, 2);
}

TEST_F(AuditTool, VerifySaysWhereTheChainBreaks) {
    const ToolResult intact = RunTool({"audit", "verify"});
    EXPECT_EQ(intact.status, 0) << intact.err;
    EXPECT_NE(intact.out.find("5 lines, the chain is intact"), std::string::npos);

    // Read before the file is opened for writing, since opening it with trunc empties it.
    const auto lines = corvane::ReadAuditTrail();
    {
        // The inner block closes the stream, so the altered text is on file before the child
        // process reads it.
        std::ofstream trail(corvane::AuditTrailPath(), std::ios::trunc);
        for (const auto& line : lines) {
            std::string text = line.text;
            if (line.lineNumber == 2) {
                text.replace(text.find("\"rows\":12"), 9, "\"rows\":99");
            }
            trail << text << '\n';
        }
    }
    const ToolResult broken = RunTool({"audit", "verify"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("line 3: the line before it was changed or removed"),
              std::string::npos)
        << broken.err;
}

}  // namespace
}  // namespace daybrook::testing::tools
