// The batch tool's password once it has signed on: no copy of it is left anywhere in the
// process's writable memory while the report runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "corvane/users.h"
#include "practice_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/process_memory.h"

namespace {

using daybrook::testing::BackgroundProcess;
using daybrook::testing::BinaryPath;
using daybrook::testing::Eventually;
using daybrook::testing::FindInWritableMemory;
using daybrook::testing::MemoryScan;

constexpr const char* kUser = "nightly-clerk-4711";
constexpr const char* kPassword = "Wipe-me-7Qz!kT3v#daybrook";
// Larger mappings are a sanitizer's shadow memory or reserved space, not the program's data.
constexpr std::size_t kMaxMappingBytes = std::size_t{64} << 20;

// The state letter of process pid in /proc/PID/stat ('T' when stopped); 0 when it is gone.
char StateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() ? line[name + 2] : '\0';
}

// Tells when a file is created in one folder, from now on (through inotify).
class FolderWatch {
  public:
    explicit FolderWatch(const std::string& folder) : fd_(inotify_init1(IN_CLOEXEC)) {
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE) >= 0;
    }
    ~FolderWatch() { close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool watching() const { return watching_; }
    // True when a file was created within timeoutMs.
    bool WaitForCreation(int timeoutMs) const {
        pollfd ready{fd_, POLLIN, 0};
        return poll(&ready, 1, timeoutMs) == 1;
    }

  private:
    int fd_;
    bool watching_ = false;
};

class BatchPasswordInMemory : public daybrook::testing::report::PracticeTest {
  protected:
    void SetUp() override {
        PracticeTest::SetUp();
        corvane::AddUser(kUser, {QLM_RIGHT_UTILITIES}, kPassword);
        // A busy record makes the walk retry for about 2 s: time to stop the tool there.
        home_.WriteProfile("[QLCTREEM]\nRETRY=10\nPAUSE=200\n");
    }
};

TEST_F(BatchPasswordInMemory, NoCopyOfThePasswordIsLeftWhileTheReportRuns) {
    // Another workstation holds a log record of the range, so the walk waits on it.
    BackgroundProcess locker(
        {BinaryPath("daybrook-db"), "lock", home_.path() + "/data", "ProcLog", "entryId=6"});
    ASSERT_NE(locker.ReadLine(), "");
    const std::string exportFolder = outputPath_.substr(0, outputPath_.rfind('/'));
    const FolderWatch watch(exportFolder);
    ASSERT_TRUE(watch.watching()) << exportFolder;

    BackgroundProcess tool({BinaryPath("daybrook-report"), "--user", kUser, "--kind", "all",
                            "--from", "03/01/2024", "--to", "03/04/2024"},
                           {}, std::string(kPassword) + "\n");
    const pid_t pid = tool.pid();
    // The report's file appears only after the sign-on: stop the tool there, in its walk.
    ASSERT_TRUE(watch.WaitForCreation(20000)) << "no report was started";
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(Eventually([&] { return StateOf(pid) == 'T'; }))
        << "the tool ended before its walk";

    const MemoryScan password = FindInWritableMemory(pid, kPassword, kMaxMappingBytes);
    // The same look finds the user name, which the tool keeps: the scan sees its memory.
    const MemoryScan user = FindInWritableMemory(pid, kUser, kMaxMappingBytes);
    EXPECT_FALSE(user.hits.empty()) << user.bytesRead << " bytes looked through";
    for (const auto& hit : password.hits) {
        ADD_FAILURE() << "the password at 0x" << std::hex << hit.address << " in "
                      << (hit.mapping.empty() ? "an anonymous mapping" : hit.mapping);
    }

    // The lock goes away; the walk reads the record on its next try and the report completes.
    locker.Stop(SIGINT);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(tool.Wait(), 0);
    EXPECT_EQ(ReportText(), Expected("all_by_entry_date.txt"));
}

}  // namespace
