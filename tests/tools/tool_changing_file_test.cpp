// daybrook-db import and load of a CSV file that another process cuts short while the tool
// reads it: one line naming the file, the usual failure status, the database as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qlmdb/writer.h"
#include "tests/support/eventually.h"
#include "tests/support/test_files.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {
namespace fs = std::filesystem;

// Whether process pid has the file at path open or mapped.
bool HoldsFile(pid_t pid, const std::string& path) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(proc + "/fd", error)) {
        if (fs::read_symlink(entry.path(), error) == path) {
            return true;
        }
    }
    const std::string maps = ReadFile(proc + "/maps");
    return maps.find(" " + path + "\n") != std::string::npos;
}

std::string Export(const std::string& db, const std::string& table) {
    const ToolResult result = RunTool({"export", db, table});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

struct Case {
    const char* name;
    std::vector<std::string> args;  // after the tool's name: db and csv... stand for their paths
};

class ChangingFileTest : public ::testing::TestWithParam<Case> {};

// The test holds the database's write transaction, which the tool waits for before it adds
// a record; once the tool has the file open, the file is cut to a quarter (a whole number of
// pages), then the tool goes on and meets the new end.
TEST_P(ChangingFileTest, AFileCutShortWhileReadIsRefusedAndNothingIsAdded) {
    TempFolder folder;
    const std::string db = folder / "db";
    ASSERT_EQ(RunTool({"create", db}).status, 0);
    ASSERT_EQ(RunTool({"import", db, "Patient", folder.Write("p.csv", "patientId\n7\n")}).status,
              0);
    std::string csv = "entryId\n";
    for (int id = 1; csv.size() < (1 << 20); ++id) {
        csv += std::to_string(id) + "\n";
    }
    const std::string file = folder.Write("csv/ProcLog.csv", csv);
    const std::string before = Export(db, "ProcLog") + Export(db, "Patient");

    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                        BinaryPath("daybrook-db")};
    for (const std::string& arg : GetParam().args) {
        command.push_back(arg == "db" ? db : arg.rfind("csv", 0) == 0 ? folder / arg : arg);
    }
    std::optional<BackgroundProcess> tool;
    {
        qlmdb::Writer writer(db);
        const qlmdb::Transaction held = writer.Begin();
        tool.emplace(command);
        ASSERT_TRUE(Eventually([&] { return HoldsFile(tool->pid(), file); }));
        ASSERT_EQ(::truncate(file.c_str(), 1 << 18), 0);
    }
    const std::string line = tool->ReadLine();
    EXPECT_EQ(tool->Wait(), 1) << line;
    EXPECT_EQ(line, "daybrook-db: " + file + " changed while it was read");
    EXPECT_EQ(tool->ReadLine(), "");  // one line only
    EXPECT_EQ(Export(db, "ProcLog") + Export(db, "Patient"), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, ChangingFileTest,
                         ::testing::Values(Case{"import",
                                                {"import", "db", "ProcLog", "csv/ProcLog.csv"}},
                                           Case{"load", {"load", "db", "csv"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace daybrook::testing::tools
