// daybrook-db import, load, export and generate as a user runs them: bad input fails with
// one line naming file, line and column and leaves the database as it was; export then load
// gives the same records; generate gives the same practice for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "qlmdb/dictionary.h"
#include "qlmdb/writer.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {

// A failure here is recorded but does not stop the test, so later steps still run against whatever
// the failed command left behind. The tool's error text is printed with it.
void ExpectOk(const ToolResult& result) {
    EXPECT_EQ(result.status, 0) << result.err;
}

// The one-line message of a failed run.
std::string FailureLine(const ToolResult& result) {
    // Any nonzero status counts as failure; callers that care about the cause look for it in the
    // returned text. Exactly one newline is required, so a second line of output fails the test
    // even when the first is right. The returned string keeps that newline. Tests that need only
    // the status and the one-line shape drop the result.
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    return result.err;
}

// The output doubles as a snapshot: tests export before and after a command that must fail and
// compare the two strings. The table name is copied into a std::string because the dictionary's
// names come as views while RunTool takes strings.
std::string Export(const std::string& db, std::string_view table) {
    const ToolResult result = RunTool({"export", db, std::string(table)});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

// GoogleTest builds a new fixture for each test, so each one starts from its own database with
// patients 1 to 3 and log entry 1. The cases below depend on these ids: patient 2 must be taken
// for the duplicate case, while 4 and above must be free.
class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ExpectOk(RunTool({"create", db_}));
        // These rows cover CRLF line ends, a two-byte UTF-8 letter and a quoted field holding a
        // comma; the log import below ends its lines with a bare LF. The export test expects
        // exactly these values back, so a change here must be made there too.
        ExpectOk(RunTool({"import", db_, "Patient",
                          folder_.Write("p.csv",
                                        "patientId,lastName,firstName\r\n1,Ann,B\r\n"
                                        "2,M\xC3\xBCller,Jo\r\n3,\"Lee, Jr\",Al\r\n")}));
        ExpectOk(RunTool({"import", db_, "ProcLog",
                          folder_.Write("l.csv",
                                        "entryId,recordType,procDate,entryDate,amount,"
                                        "providerId\n1,f,2020-01-02,2020-01-03,12.5,DDS1\n")}));
    }

    // Must stay declared before db_, whose initializer uses it: members are initialized in the
    // order of declaration.
    TempFolder folder_;
    std::string db_ = folder_ / "db";
};

struct BadInput {
    const char* name;
    const char* table;
    std::string csv;
    // Matched as a prefix directly after the file name, so line and column must be exact, whereas
    // the reason may stand anywhere in the message.
    std::string where;   // the message's start after the file name
    std::string reason;  // a part of the rest
};

TEST_F(ImportTest, BadInputNamesFileLineAndColumnAndChangesNothing) {
    const std::vector<BadInput> cases = {
        {"unknown_column", "Patient", "patientId,lastNam\n4,X\n", "line 1, column 2 (lastNam)",
         "no such field in table Patient"},
        {"repeated_column", "Patient", "patientId,patientId\n4,5\n", "line 1, column 2 (patientId)",
         "appears twice"},
        {"bad_number", "Patient", "patientId,lastName\n4,Ok\nx5,Bad\n",
         "line 3, column 1 (patientId)", "not a whole number"},
        {"number_out_of_range", "ProcLog", "entryId,payClass\n7,256\n",
         "line 2, column 2 (payClass)", "out of range (0 to 255)"},
        {"bad_date", "ProcLog", "entryId,procDate\n7,2020-01-05\n8,2001-02-29\n",
         "line 3, column 2 (procDate)", "no such day"},
        {"bad_amount", "ProcLog", "amount,entryId\n1.234,7\n", "line 2, column 1 (amount)",
         "not an amount"},
        {"text_too_long", "Patient", "patientId,lastName\n4,ABCDEFGHIJKLMNOPQRSTU\n",
         "line 2, column 2 (lastName)", "too long for its field (21 characters, at most 20)"},
        {"outside_code_page", "Patient", "patientId,firstName\n4,\xE6\x9D\x8E\n",
         "line 2, column 2 (firstName)", "U+674E is not in Windows-1252"},
        {"duplicate_in_file", "Patient", "patientId,lastName\n5,A\n6,B\n\"5\",C\n",
         "line 4, column 1 (patientId)", "duplicate of key 20 of line 2"},
        {"duplicate_of_stored", "Patient", "lastName,patientId\nZ,4\nY,2\n",
         "line 3, column 2 (patientId)", "already in table Patient"},
        {"ragged_row", "Patient", "patientId,lastName\n7,A\n8\n", "line 3, column 2",
         "the row has 1 fields, the header 2"},
        {"quote_error", "Patient", "patientId,lastName\n7,\"A\"B\n", "line 2, column 2 (lastName)",
         "text after the closing quote"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because all cases share one database; a case that leaves a row
        // behind is then the one that fails, not those after it.
        const std::string before = Export(db_, c.table);
        const std::string file = folder_.Write(std::string(c.name) + ".csv", c.csv);
        const std::string line = FailureLine(RunTool({"import", db_, c.table, file}));
        // rfind with position 0 tries only the start of the line, so nothing may come before the
        // tool's name.
        EXPECT_EQ(line.rfind("daybrook-db: " + file + ": " + c.where + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_EQ(Export(db_, c.table), before);
    }
    // SetUp has written p.csv, so the unknown table is what fails here, not a missing file.
    EXPECT_NE(
        FailureLine(RunTool({"import", db_, "Nope", folder_ / "p.csv"})).find("unknown table Nope"),
        std::string::npos);
}

TEST_F(ImportTest, MessagesShowOutsideTextEscapedAndCutShort) {
    using namespace std::string_literals;
    // Long enough to be cut: the message may show 32 of these letters and then "...". The search
    // for a run of 40 below fails if more of the value slips through.
    const std::string patientText(300, 'P');
    struct Case {
        const char* name;
        std::string csv;
        std::string shown;  // what the message shows of the file's text
    };
    // The s suffix on the first text keeps its length; built from a plain char pointer, the string
    // would end at the leading zero byte and the file would be empty.
    const std::vector<Case> cases = {
        {"zero_in_header", "\0\x01\x02\x03,lastName\n"s,
         "column 1 (\\x00\\x01\\x02\\x03): no such field"},
        {"escape_in_header", "\x1B[2J,lastName\n", "column 1 (\\x1B[2J): no such field"},
        {"escape_in_value", "patientId\n\x1B]0;owned\x07\n",
         "not a whole number: \"\\x1B]0;owned\\x07\""},
        {"long_value", "patientId\n" + patientText + "\n",
         "not a whole number: \"" + patientText.substr(0, 32) + "...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder_.Write(std::string(c.name) + ".csv", c.csv);
        const std::string line = FailureLine(RunTool({"import", db_, "Patient", file}));
        EXPECT_NE(line.find(c.shown), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1B'), std::string::npos) << line;
        EXPECT_EQ(line.find(patientText.substr(0, 40)), std::string::npos) << line;
    }
    // Here the escape byte comes from the command line instead of a file, and must be shown
    // escaped in the same way.
    const std::string table = FailureLine(RunTool({"export", db_, "Pat\x1B[1mient"}));
    EXPECT_NE(table.find("unknown table Pat\\x1B[1mient"), std::string::npos) << table;
}

// Fields the import did not name come out as 0 for numbers and empty for text, amounts get two
// decimals (12.5 becomes 12.50), and lines end in CRLF whatever the imported file used. Columns
// follow the table's order: the provider now stands before the amount and the entry date.
TEST_F(ImportTest, ExportWritesTheStoredValuesInImportsForm) {
    EXPECT_EQ(Export(db_, "Patient"),
              "patientId,lastName,firstName,middleInitial\r\n1,Ann,B,\r\n"
              "2,M\xC3\xBCller,Jo,\r\n3,\"Lee, Jr\",Al,\r\n");
    // Skips the header row; what is left must be the single stored record and nothing more.
    const std::string log = Export(db_, "ProcLog");
    EXPECT_EQ(log.substr(log.find("\r\n") + 2),
              "0,1,0,f,2020-01-02,0,0,0,0,DDS1,12.50,2020-01-03,0,0,,0\r\n");
}

TEST(GenerateLoadExport, ExportThenLoadGivesTheSameRecords) {
    TempFolder folder;
    const std::string a = folder / "a", b = folder / "b";
    ExpectOk(RunTool({"generate", a, "--seed", "5", "--log-records", "3000", "--days", "20"}));
    // Each CSV file is named after its table, which is how load knows where its rows belong.
    for (const qlmdb::Table& table : qlmdb::Tables()) {
        folder.Write("csv/" + std::string(table.name) + ".csv", Export(a, table.name));
    }
    ExpectOk(RunTool({"load", b, folder / "csv"}));
    for (const std::string& made : {a, b}) {  // only the database's files, no staging folder
        for (const auto& entry : std::filesystem::directory_iterator(made)) {
            EXPECT_FALSE(entry.is_directory()) << entry.path();
        }
    }
    // The records are compared as stored bytes, read through the engine's writer, so a difference
    // that the CSV form would hide still shows. Both databases are walked by the same primary key,
    // so the order must agree as well as the content.
    const qlmdb::Writer first(a), second(b);
    for (const qlmdb::Table& table : qlmdb::Tables()) {
        SCOPED_TRACE(std::string(table.name));
        std::vector<std::vector<std::byte>> records[2];
        const qlmdb::Writer* writers[2] = {&first, &second};
        for (int i = 0; i < 2; ++i) {
            writers[i]->ForEach(qlmdb::PrimaryKey(table).number, [&](qlmdb::RecordBytes record) {
                records[i].emplace_back(record.begin(), record.end());
            });
        }
        // Without this, two empty tables would compare equal and prove nothing.
        EXPECT_FALSE(records[0].empty());
        EXPECT_TRUE(records[0] == records[1]);
    }
}

TEST(GenerateLoadExport, TheSameSeedGivesTheSameDatabase) {
    TempFolder folder;
    const std::vector<std::string> size = {"--log-records", "2000", "--days", "15"};
    const auto generate = [&](const std::string& name, const char* seed) {
        std::vector<std::string> args = {"generate", folder / name, "--seed", seed};
        args.insert(args.end(), size.begin(), size.end());
        ExpectOk(RunTool(args));
        return folder / name;
    };
    const std::string a = generate("a", "9"), b = generate("b", "9"), c = generate("c", "10");
    for (const qlmdb::Table& table : qlmdb::Tables()) {
        EXPECT_EQ(Export(a, table.name), Export(b, table.name)) << table.name;
    }
    // Guards against a generator that ignores its seed, which would pass the comparison above.
    EXPECT_NE(Export(a, "ProcLog"), Export(c, "ProcLog"));
    // A database that holds records is not generated into.
    EXPECT_NE(FailureLine(RunTool({"generate", a})).find("needs an empty database"),
              std::string::npos);
}

TEST(GenerateLoadExport, AFailedLoadLeavesNoDatabase) {
    TempFolder folder;
    // This table is sound, so the test also shows that a good file does not survive when another
    // file of the same load is refused for its two-letter record type.
    folder.Write("csv/Patient.csv", "patientId\n1\n2\n");
    folder.Write("csv/ProcLog.csv", "entryId,recordType\n1,f\n2,ff\n");
    const std::string line = FailureLine(RunTool({"load", folder / "db", folder / "csv"}));
    EXPECT_NE(line.find("ProcLog.csv: line 3, column 2 (recordType)"), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(folder / "db"));
    // A folder that was there keeps what it held, and only that.
    folder.Write("kept/notes.txt", "x");
    FailureLine(RunTool({"load", folder / "kept", folder / "csv"}));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "kept")) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
}

// A load into a new folder commits in steps so that its memory stays flat; a failure past
// the first step must still leave nothing, and name the earlier row a duplicate repeats.
// Into a database that holds records, a failed load changes nothing.
TEST(GenerateLoadExport, AFailedLoadPastTheFirstStepLeavesNothingBehind) {
    TempFolder folder;
    constexpr int kRows = 60'000;  // more than one step
    std::string csv = "entryId\n";
    for (int id = 1; id <= kRows; ++id) {
        csv += std::to_string(id) + "\n";
    }
    csv += "1\n";
    folder.Write("csv/ProcLog.csv", csv);
    const std::string duplicate = "ProcLog.csv: line " + std::to_string(kRows + 2) +
                                  ", column 1 (entryId): duplicate of key 53 of line 2";

    std::string line = FailureLine(RunTool({"load", folder / "new", folder / "csv"}));
    EXPECT_NE(line.find(duplicate), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));

    // The same files now go into a database holding one patient. Both tables are compared, since
    // the rows read before the duplicate must not stay in ProcLog and the patient must not be
    // lost.
    const std::string held = folder / "held";
    ExpectOk(RunTool({"create", held}));
    ExpectOk(RunTool({"import", held, "Patient", folder.Write("p.csv", "patientId\n7\n")}));
    const std::string before = Export(held, "ProcLog") + Export(held, "Patient");
    line = FailureLine(RunTool({"load", held, folder / "csv"}));
    EXPECT_NE(line.find(duplicate), std::string::npos) << line;
    EXPECT_EQ(Export(held, "ProcLog") + Export(held, "Patient"), before);
}

TEST(CommandLine, EveryCommandHasHelpAndBadArgumentsFail) {
    const std::vector<std::vector<std::string>> commands = {
        {"create"}, {"stat"}, {"import"}, {"load"},         {"export"},          {"generate"},
        {"hold"},   {"lock"}, {"users"},  {"users", "add"}, {"users", "remove"}, {"users", "list"}};
    // Taken by value, because --help is appended to each command and the list is const.
    for (std::vector<std::string> command : commands) {
        command.push_back("--help");
        const ToolResult result = RunTool(command);
        EXPECT_EQ(result.status, 0) << command[0];
        EXPECT_NE(result.out.find("Usage"), std::string::npos) << command[0];
    }
    // A missing folder, an unknown command and a day count of zero; each must give a nonzero
    // status and a single line, which FailureLine checks by itself.
    FailureLine(RunTool({"generate"}));
    FailureLine(RunTool({"frobnicate"}));
    FailureLine(RunTool({"generate", "x", "--days", "0"}));
}

}  // namespace
}  // namespace daybrook::testing::tools
