// The batch front end on a suite folder whose disk fills up: the run that finds no room for
// its audit entry is refused with a message, the trail stays whole, and once there is room
// again the next run is accepted. The small disk is a tmpfs the test mounts (as root).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/users.h"
#include "practice_fixture.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using daybrook::testing::BinaryPath;
using daybrook::testing::ProcessResult;
using daybrook::testing::ReadFile;
using daybrook::testing::RunProcess;
using daybrook::testing::TempFolder;
using daybrook::testing::report::PracticeTest;

class FullDisk : public PracticeTest {
  protected:
    void SetUp() override {
        PracticeTest::SetUp();
        corvane::AddUser("clerk", {QLM_RIGHT_UTILITIES}, "secret");
        home_on_disk_ = folder_ / "home";
        ASSERT_EQ(mkdir(home_on_disk_.c_str(), 0700), 0);
        if (mount("tmpfs", home_on_disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=64k,mode=0700") != 0) {
            GTEST_SKIP() << "cannot mount a small file system (it takes root): "
                         << std::strerror(errno);
        }
        mounted_ = true;
        // The suite's own files on the small disk; the practice and the reports elsewhere.
        const std::string profile = "[GENERAL]\nDataPath=" + home_.path() +
                                    "/data\nExportPath=" + home_.path() +
                                    "/export\n[SIGNON]\nHashCost=min\nFailDelayMs=0\n";
        WritePrivate(home_on_disk_ + "/CORVANE.INI", profile);
        WritePrivate(home_on_disk_ + "/users", ReadFile(home_.path() + "/users"));
    }
    void TearDown() override {
        if (mounted_) {
            umount2(home_on_disk_.c_str(), MNT_DETACH);
        }
        PracticeTest::TearDown();
    }

    static void WritePrivate(const std::string& path, const std::string& content) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        close(fd);
    }
    // Fills the small disk to its last byte with a file of its own.
    void Fill() const {
        const int fd = open((home_on_disk_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(512, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        close(fd);
    }

    ProcessResult Report() const {
        return RunProcess({BinaryPath("daybrook-report"), "--user", "clerk", "--from",
                           "03/01/2024", "--to", "03/04/2024"},
                          "secret\n", {"CORVANE_HOME=" + home_on_disk_});
    }
    ProcessResult VerifyTrail() const {
        return RunProcess({BinaryPath("daybrook-db"), "audit", "verify"}, "",
                          {"CORVANE_HOME=" + home_on_disk_});
    }
    std::string Trail() const { return ReadFile(home_on_disk_ + "/audit.jsonl"); }

    TempFolder folder_;
    std::string home_on_disk_;
    bool mounted_ = false;
};

TEST_F(FullDisk, TheRunWithoutRoomIsRefusedAndTheTrailStaysWhole) {
    ASSERT_EQ(Report().status, 0);
    Fill();
    // Each run takes some of the trail's last page, which the filler could not take; one of
    // them finds no room left.
    ProcessResult refused;
    std::string before;
    for (int run = 0; run < 40; ++run) {
        before = Trail();
        refused = Report();
        if (refused.status != 0) {
            break;
        }
    }
    ASSERT_EQ(refused.status, 5) << refused.err;
    EXPECT_NE(refused.err.find("audit trail"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("the trail is as it was"), std::string::npos) << refused.err;
    const std::string after = Trail();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), '\n');
    // Either nothing of the run reached the trail, or its start entry did and its end not.
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    const ProcessResult verified = VerifyTrail();
    EXPECT_EQ(verified.status, 0) << verified.err;

    ASSERT_EQ(unlink((home_on_disk_ + "/filler").c_str()), 0);
    const ProcessResult accepted = Report();
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(VerifyTrail().status, 0);
    EXPECT_GT(Trail().size(), after.size());
}

}  // namespace
