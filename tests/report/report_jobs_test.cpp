// The batch report split over jobs: a generated practice of a month, in a folder and on the
// test run's server, reported with one job and with several, and the two runs compared byte
// for byte: a whole report, a patient kept busy by another module's lock, a walk that the
// engine stops on a chosen day, and a run cancelled with Ctrl-C, which leaves nothing behind;
// the server round trips a run counts are those of all its jobs.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

enum class Backend { Folder, Server };

constexpr const char* kSeveralJobs = "4";

struct ReportRun {
    int status = -1;
    std::string out;
    std::string err;
    std::string file;
    std::string stoppedFile;  // what a walk the database stopped wrote beside it
};

class ReportJobs : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        data_ = GetParam() == Backend::Server ? daybrook::testing::NewServerDatabase()
                                              : home_.path() + "/data";
        WriteProfile("");
        const auto generate = RunProcess({BinaryPath("daybrook-db"), "generate", data_, "--seed",
                                          "11", "--log-records", "2000", "--days", "30",
                                          "--patients", "120", "--codes", "40", "--start",
                                          "2024-01-01"});
        ASSERT_EQ(generate.status, 0) << generate.err;
        corvane::AddUser("clerk", {QLM_RIGHT_UTILITIES}, "secret");
    }
    void WriteProfile(const std::string& extra) const {
        const std::string path =
            GetParam() == Backend::Server ? "[GENERAL]\nDataPath=" + data_ + "\n" : "";
        home_.WriteProfile(path + extra);
    }
    std::vector<std::string> Arguments(const std::string& jobs, const std::string& more) const {
        std::vector<std::string> argv{BinaryPath("daybrook-report"),
                                      "--user",
                                      "clerk",
                                      "--from",
                                      "2024-01-01",
                                      "--to",
                                      "2024-01-30",
                                      "--jobs",
                                      jobs,
                                      "--out",
                                      Output()};
        std::istringstream words(more);
        for (std::string word; words >> word;) {
            argv.push_back(word);
        }
        return argv;
    }
    ReportRun Report(const std::string& jobs, const std::string& more = "",
               const std::vector<std::string>& environment = {}) const {
        std::filesystem::remove(Stopped());
        const auto result = RunProcess(Arguments(jobs, more), "secret\n", environment);
        return {result.status, result.out, result.err, ReadFile(Output()),
                std::filesystem::exists(Stopped()) ? ReadFile(Stopped()) : ""};
    }
    // A run with one job and one with several, which must be the same to the byte.
    void ExpectTheSameWithSeveralJobs(const std::string& more, int status,
                                      const std::vector<std::string>& environment = {}) const {
        const ReportRun one = Report("1", more, environment);
        const ReportRun several = Report(kSeveralJobs, more, environment);
        EXPECT_EQ(one.status, status) << more << ": " << one.err;
        EXPECT_EQ(several.status, status) << more << ": " << several.err;
        EXPECT_EQ(several.file, one.file) << more;
        EXPECT_EQ(several.stoppedFile, one.stoppedFile) << more;
        EXPECT_EQ(several.out, one.out) << more;
    }
    // Another module of the suite that holds patient's record lock until it is stopped.
    std::unique_ptr<BackgroundProcess> LockPatient(int patient) const {
        auto lock = std::make_unique<BackgroundProcess>(std::vector<std::string>{
            BinaryPath("daybrook-db"), "lock", data_, "Patient",
            "patientId=" + std::to_string(patient)});
        EXPECT_NE(lock->ReadLine().find("Locked"), std::string::npos);
        return lock;
    }
    std::string Output() const { return home_.path() + "/" + outputName_; }
    std::string Stopped() const {
        const std::filesystem::path name(outputName_);
        return home_.path() + "/" + name.stem().string() + ".stopped" + name.extension().string();
    }
    // The names in the folder of the report, hidden ones included.
    std::set<std::string> ReportFolder() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home_.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    daybrook::testing::TempSuiteHome home_;
    std::string data_;
    std::string outputName_ = "report.txt";
};

TEST_P(ReportJobs, WriteTheFileOfOneJob) {
    for (const char* more : {"--kind all", "--kind ledger --insurance",
                             "--by procedure --kind no-special --from-billing 2"}) {
        ExpectTheSameWithSeveralJobs(more, 0);
    }
    const ReportRun all = Report(kSeveralJobs, "--kind all");
    EXPECT_NE(all.out.find("Days read 30, records read 2000"), std::string::npos) << all.out;
}

TEST_P(ReportJobs, CountTheRecordsABusyPatientKeptFromThem) {
    const auto lock = LockPatient(3);
    ExpectTheSameWithSeveralJobs("--kind all", 6);
    const ReportRun several = Report(kSeveralJobs, "--kind all");
    EXPECT_NE(several.out.find("Records not read in full: "), std::string::npos) << several.out;
    EXPECT_NE(several.err.find("is in use at another workstation"), std::string::npos);
}

TEST_P(ReportJobs, StopOnTheDayTheEngineStopped) {
    // The third read of January 17th's set fails, in whichever process reads that day.
    const std::string rule = "QLMDB_FAULTS=NextRecInSet:key=" +
                             std::to_string(QLM_DateIn(2024, 1, 17)) + ":skip=2:status=207";
    ExpectTheSameWithSeveralJobs("--kind all", 5, {rule});
    const ReportRun several = Report(kSeveralJobs, "--kind all", {rule});
    EXPECT_NE(several.err.find("The report stopped on 01/17/2024: database error 207."),
              std::string::npos)
        << several.err;
    EXPECT_NE(several.stoppedFile.find("Days Read = [17]"), std::string::npos);
}

// The server's round trips that a run writes (QLMDB_ROUND_TRIPS) are those of all its jobs:
// each job's session signs on and reads the kept tables itself, so several jobs make more
// than one. A folder practice makes none, with any number of jobs.
TEST_P(ReportJobs, CountTheRoundTripsOfEveryJob) {
    const auto roundTrips = [&](const std::string& jobs) {
        const std::string file = home_.path() + "/trips." + jobs;
        EXPECT_EQ(Report(jobs, "--kind all", {"QLMDB_ROUND_TRIPS=" + file}).status, 0);
        return std::stoull(ReadFile(file));
    };
    const uint64_t one = roundTrips("1");
    const uint64_t several = roundTrips(kSeveralJobs);
    if (GetParam() == Backend::Server) {
        EXPECT_GT(one, 0u);
        EXPECT_GT(several, one);
    } else {
        EXPECT_EQ(one, 0u);
        EXPECT_EQ(several, 0u);
    }
}

// The report processes whose parent is parent, running or ended.
std::vector<pid_t> ReportsOf(pid_t parentPid) {
    std::vector<pid_t> found;
    const std::string parent = std::to_string(parentPid);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, ppid;
        if (stat >> pid >> name >> state >> ppid && ppid == parent && name == "(daybrook-report)") {
            found.push_back(std::stoi(pid));
        }
    }
    return found;
}

// The processes of this test's own that have ended or still run, as a subreaper adopts them.
std::vector<pid_t> AdoptedReports() {
    return ReportsOf(::getpid());
}

TEST_P(ReportJobs, EndEveryJobWhenCancelled) {
    // Jobs whose run ends come to this process, which can then see them end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Ctrl-C, the SIGTERM of a logout and the SIGHUP of a closed terminal, sent to the run or
    // only to its jobs (the run then ends as they did).
    enum class Target { Run, Jobs };
    struct Case {
        const char* jobs;
        const char* output;
        int signal;
        Target target;
    };
    for (const Case& c : {Case{"1", "report.txt", SIGINT, Target::Run},
                          Case{kSeveralJobs, "report.txt", SIGINT, Target::Run},
                          Case{"1", "report.xlsx", SIGTERM, Target::Run},
                          Case{kSeveralJobs, "report.xlsx", SIGHUP, Target::Run},
                          Case{kSeveralJobs, "report.txt", SIGTERM, Target::Jobs}}) {
        const std::string jobs = c.jobs;
        outputName_ = c.output;
        WriteProfile("");
        ASSERT_EQ(Report("1", "--kind all").status, 0);
        const std::string previous = ReadFile(Output());
        // Every read of the busy patient now waits about two seconds.
        WriteProfile("[QLCTREEM]\nRETRY=10\nPAUSE=200\n");
        const auto lock = LockPatient(3);
        const std::set<std::string> before = ReportFolder();
        BackgroundProcess run(Arguments(jobs, "--kind all"), {}, "secret\n");
        const std::string audit = home_.path() + "/audit.jsonl";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ReadFile(audit).find("\"start\"", ReadFile(audit).rfind("\"end\"")) ==
                   std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The run's new file is there when the signal comes.
        while (ReportFolder() == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(ReportFolder(), before) << jobs << " " << outputName_;
        if (c.target == Target::Jobs) {
            const std::vector<pid_t> runJobs = ReportsOf(run.pid());
            ASSERT_FALSE(runJobs.empty());
            for (const pid_t job : runJobs) {
                ::kill(job, c.signal);
            }
        }
        // Signal 0 sends nothing: the run is only waited for, and its wait status read.
        const int status = run.Stop(c.target == Target::Jobs ? 0 : c.signal);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << jobs << ": " << status;
        EXPECT_EQ(ReadFile(Output()), previous) << jobs << " " << outputName_;
        // Its jobs end on their own, their run gone, and none of them writes the file.
        while (!AdoptedReports().empty() && std::chrono::steady_clock::now() < deadline) {
            for (const pid_t job : AdoptedReports()) {
                ::waitpid(job, nullptr, WNOHANG);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(AdoptedReports().empty()) << jobs;
        EXPECT_EQ(ReadFile(Output()), previous) << jobs;
        // Nothing of the run is left beside it: no temporary file with its rows.
        EXPECT_EQ(ReportFolder(), before) << jobs << " " << outputName_;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportJobs, ::testing::Values(Backend::Folder, Backend::Server),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Folder ? "Folder" : "Server";
                         });

}  // namespace
