// Two workstations on one practice server, each a process with a CORVANE_HOME of its own:
// while one holds a patient's lock, holds the database, or adds and replaces log entries of
// the days being reported, the other runs daybrook-report. Over the server's Unix socket,
// and once over TCP on 127.0.0.1 with the password in libpq's password file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/users.h"
#include "qlm32.h"
#include "tests/support/child_process.h"
#include "tests/support/pg_server.h"
#include "tests/support/temp_suite_home.h"
#include "tests/support/test_files.h"

namespace {

using daybrook::testing::BackgroundProcess;
using daybrook::testing::BinaryPath;
using daybrook::testing::ReadFile;
using daybrook::testing::RunProcess;
using daybrook::testing::SourceFolder;

// The lines of a report file that do not name `provider`, less its count of records read.
std::string RowsWithout(const std::string& report, const std::string& provider) {
    std::istringstream lines(report);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\t" + provider) == std::string::npos &&
            line.rfind("Procedure Log Records Read", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

enum class Link { Socket, Tcp };

class Workstations : public ::testing::TestWithParam<Link> {
  protected:
    void SetUp() override {
        const std::string socketUri = daybrook::testing::NewServerDatabase();
        const auto load = RunProcess({BinaryPath("daybrook-db"), "load", socketUri,
                                      SourceFolder() + "/tests/fixtures/practice"});
        ASSERT_EQ(load.status, 0) << load.err;
        uri_ = socketUri;
        if (GetParam() == Link::Tcp) {
            const size_t from = socketUri.find("///") + 3;
            const std::string name = socketUri.substr(from, socketUri.find('?') - from);
            uri_ = daybrook::testing::ServerDatabaseTcpUri(name);
            passwords_ = {"PGPASSFILE=" + daybrook::testing::ServerPasswordFile()};
            // The users live on the server too: this process adds them over TCP.
            ::setenv("PGPASSFILE", daybrook::testing::ServerPasswordFile().c_str(), 1);
        }
        home_.WriteProfile("[GENERAL]\nDataPath=" + uri_ + "\n");
        corvane::AddUser("clerk", {QLM_RIGHT_UTILITIES}, "secret");
    }

    void TearDown() override { ::unsetenv("PGPASSFILE"); }

    // The report of the fixture's four days at this workstation; its exit status.
    int Report() {
        const auto result =
            RunProcess({BinaryPath("daybrook-report"), "--user", "clerk", "--kind", "all", "--from",
                        "03/01/2024", "--to", "03/04/2024", "--out", Output()},
                       "secret\n", passwords_);
        out_ = result.out;
        err_ = result.err;
        return result.status;
    }
    std::string Output() const { return home_.path() + "/report.txt"; }
    static std::string Expected() {
        return ReadFile(SourceFolder() + "/tests/fixtures/expected/all_by_entry_date.txt");
    }

    // A program of the other workstation, left running.
    std::unique_ptr<BackgroundProcess> Other(const std::vector<std::string>& argv) {
        std::vector<std::string> environment = passwords_;
        environment.push_back("CORVANE_HOME=" + otherHome_.path());
        return std::make_unique<BackgroundProcess>(argv, environment);
    }

    daybrook::testing::TempSuiteHome home_;
    daybrook::testing::TempFolder otherHome_;
    std::string uri_;
    std::vector<std::string> passwords_;
    std::string out_, err_;
};

TEST_P(Workstations, APatientLockedAtTheOtherIsPromptedAndTheRestIsReported) {
    auto lock = Other({BinaryPath("daybrook-db"), "lock", uri_, "Patient", "patientId=2"});
    ASSERT_NE(lock->ReadLine().find("Locked"), std::string::npos);
    EXPECT_EQ(Report(), 6) << err_;
    EXPECT_NE(err_.find("is in use at another workstation"), std::string::npos) << err_;
    EXPECT_NE(out_.find("rows written 29"), std::string::npos) << out_;
    EXPECT_NE(out_.find("Records not read in full:"), std::string::npos) << out_;

    lock->Stop(SIGINT);  // lets go of the lock before it ends
    ASSERT_EQ(Report(), 0) << err_;
    EXPECT_EQ(ReadFile(Output()), Expected());
}

TEST_P(Workstations, AHoldAtTheOtherRefusesTheReport) {
    auto hold = Other({BinaryPath("daybrook-db"), "hold", uri_});
    ASSERT_NE(hold->ReadLine().find("Holding"), std::string::npos);
    EXPECT_EQ(Report(), 4);
    EXPECT_NE(err_.find("A Corvane module is still active"), std::string::npos) << err_;

    hold->Stop(SIGINT);
    ASSERT_EQ(Report(), 0) << err_;
    EXPECT_EQ(ReadFile(Output()), Expected());
}

TEST_P(Workstations, AWriterOfTheReportedDaysNeverFailsTheReport) {
    const int day = QLM_DateIn(2024, 3, 2);
    auto writer =
        Other({BinaryPath("workstation_writer"), uri_, "1000", "300", std::to_string(day)});
    ASSERT_EQ(writer->ReadLine(), "started");
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(Report(), 0) << "run " << run << ": " << err_;
        // The practice's own rows, whole and in their place; the writer's are its own.
        EXPECT_EQ(RowsWithout(ReadFile(Output()), "WRT"), RowsWithout(Expected(), "WRT"))
            << "run " << run;
    }
    EXPECT_EQ(writer->Wait(), 0);
    ASSERT_EQ(Report(), 0) << err_;
    const std::string report = ReadFile(Output());
    EXPECT_NE(report.find("\t20.00\tWRT"), std::string::npos);  // the first entry, replaced
    EXPECT_EQ(report.find("\t10.00\tWRT"), std::string::npos);  // none left as first added
    EXPECT_NE(report.find("Procedure Log Records Read = [329]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Links, Workstations, ::testing::Values(Link::Socket, Link::Tcp),
                         [](const ::testing::TestParamInfo<Link>& info) {
                             return info.param == Link::Socket ? "Socket" : "Tcp";
                         });

}  // namespace
