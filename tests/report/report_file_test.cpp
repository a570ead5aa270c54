// The report file writer: CRLF line ends, large output intact through the buffer, hashed
// and handed to the disk as written, a full disk reported instead of ignored, and the file put in place only as a
// new private file of this user, never through a link, never into someone else's file or
// folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "report/report_file.h"
#include "tests/support/temp_suite_home.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
// Stands for an owner other than the user running the tests. Giving files away with chown needs
// root's rights on Linux, so the cases that use it fail at their own ASSERT without them.
constexpr uid_t kNobody = 65534;

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    // lstat describes a link itself, not its target. The mask drops the file type and keeps the
    // permission, set-id and sticky bits: 0100600 becomes 0600. A missing path gives 0, which
    // matches none of the expected modes.
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class ReportFileTest : public ::testing::Test {
  protected:
    std::string Contents() const { return daybrook::testing::ReadFile(path_); }
    // The names in the report's folder: a run leaves no temporary file behind.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order, so the names are sorted to make two listings
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
    bool WriteReport(const std::string& text) {
        ReportFile file;
        if (!file.Create(path_.c_str())) {
            // The reason is copied out before file goes out of scope. A failure at Close leaves
            // refusal_ as it was, so read it only after a refused Create.
            refusal_ = file.Refusal();
            return false;
        }
        file.WriteText(text);
        return file.Close();
    }
    daybrook::testing::TempSuiteHome home_;  // the profile: no group sharing unless written
    // Members are initialised in the order they are declared: folder_ needs home_ and path_ needs
    // folder_, so keep that order. A test may assign path_ later, and Contents and WriteReport
    // follow it.
    std::string folder_ = home_.path() + "/export";
    std::string path_ = folder_ + "/out.txt";
    std::string refusal_;

    void SetUp() override { fs::create_directory(folder_); }
};

TEST_F(ReportFileTest, WritesTextsWithCrlfAndBytesAsTheyAre) {
    ReportFile file;
    ASSERT_TRUE(file.Create(path_.c_str()));
    file.WriteText("a\nb\n\nc");
    file.WriteBytes("x\ty\r\n");
    file.WriteText("\n\nend]");
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // Each line feed given to WriteText becomes CRLF, while the row given to WriteBytes already
    // has one and stays as it is. The row's own end and the two line feeds after it thus make
    // three CRLFs together.
    EXPECT_EQ(Contents(), "a\r\nb\r\n\r\ncx\ty\r\n\r\n\r\nend]");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"out.txt"});
    // sha256sum of the same bytes
    EXPECT_EQ(file.Sha256Hex(), "525c2c0dfde2c555a8a8db29a49edc4b657c045312773730fd6e1f6851c1ee96");
}

TEST_F(ReportFileTest, ReplacesTheFileAndLeavesItPrivateWhetherNewOrNot) {
    // The old text is longer than the new one, so an overwrite in place without truncation would
    // show as a leftover tail, and its 0666 mode must not pass to the new file.
    std::ofstream(path_) << "an older and much longer report";
    chmod(path_.c_str(), 0666);
    ASSERT_TRUE(WriteReport("new"));
    EXPECT_EQ(Contents(), "new");
    EXPECT_EQ(ModeOf(path_), 0600u);

    // Whatever the umask lets through, the report is 0600.
    const mode_t previous = umask(0);
    path_ = folder_ + "/fresh.txt";
    // The result is held until the umask is back: a failing ASSERT leaves the test at once, and
    // the umask belongs to the whole process, so later tests would run with 0.
    const bool written = WriteReport("fresh");
    umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(ModeOf(path_), 0600u);
}

TEST_F(ReportFileTest, LargeOutputPassesThroughTheBufferIntact) {
    std::string expected;
    ReportFile file;
    ASSERT_TRUE(file.Create(path_.c_str()));
    for (int i = 0; i < 20000; ++i) {
        // Row lengths vary, from 7 bytes for row 0 to 30 for row 19999, so buffer boundaries fall
        // at different places within rows, and the number in each row exposes one lost, doubled or
        // moved.
        const std::string row = "row " + std::to_string(i) + std::string(i % 37, 'x') + "\r\n";
        file.WriteBytes(row);
        expected += row;
    }
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Contents(), expected);

    unsigned char digest[crypto_hash_sha256_BYTES];
    // Hashed in one go from the expected bytes, independently of the writer, to show that its
    // digest does not depend on how the rows were split up.
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(expected.data()),
                       expected.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    EXPECT_EQ(file.Sha256Hex(), hex);
}

// A long report is handed to the disk every 8 MiB while it is written, so that the close
// waits for the rest only; what reaches the file is the same.
TEST_F(ReportFileTest, ALongReportIsHandedToTheDiskAsItIsWritten) {
    const std::string row = std::string(1000, 'r') + "\r\n";
    // 20480 rows of 1002 bytes are 20,520,960 bytes: past 16 MiB (16,777,216) but short of 24 MiB
    // (25,165,824), hence two writebacks.
    constexpr int kRows = 20 << 10;  // about 20 MiB
    ReportFile file;
    ASSERT_TRUE(file.Create(path_.c_str()));
    for (int i = 0; i < kRows; ++i) {
        file.WriteBytes(row);
    }
    EXPECT_EQ(file.WritebacksStarted(), 2);  // at 8 and 16 MiB
    ASSERT_TRUE(file.Close());
    const std::string written = Contents();
    ASSERT_EQ(written.size(), row.size() * kRows);
    // Size, permitted characters and last row are checked in place of a comparison with a second
    // 20 MB string.
    EXPECT_EQ(written.find_first_not_of("r\r\n"), std::string::npos);
    EXPECT_EQ(written.substr(written.size() - row.size()), row);
}

TEST_F(ReportFileTest, RefusesWhatIsNotAPrivatePlaceForTheReport) {
    const std::string outside = home_.path() + "/.profile";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string reason;  // part of the refusal
    };
    const Case cases[] = {
        {"a link to another file", [&] { fs::create_symlink(outside, path_); }, "symbolic link"},
        {"a dangling link", [&] { fs::create_symlink(folder_ + "/new", path_); }, "symbolic link"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [&] { fs::create_directory(path_); }, "not a regular file"},
        {"a file of another user",
         [&] {
             std::ofstream(path_) << "theirs";
             ASSERT_EQ(chown(path_.c_str(), kNobody, kNobody), 0);
         },
         "belongs to another user"},
        {"a folder others may write to", [&] { chmod(folder_.c_str(), 0777); },
         "written by others"},
        {"a folder its group may write to", [&] { chmod(folder_.c_str(), 0770); },
         "written by others"},
        {"a folder of another user", [&] { ASSERT_EQ(chown(folder_.c_str(), kNobody, 0), 0); },
         "another user"},
        {"a missing folder", [&] { fs::remove(folder_); }, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new folder, so the mode, owner or planted entry of the case
        // before cannot cause the refusal. The chmod is needed because create_directory's mode
        // depends on the umask.
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        chmod(folder_.c_str(), 0700);
        std::ofstream(outside) << "echo hello";
        c.plant();
        // The last case removes the folder, and listing a missing folder would throw.
        const bool folderThere = fs::exists(folder_);
        const std::vector<std::string> before =
            folderThere ? FolderNames() : std::vector<std::string>{};
        EXPECT_FALSE(WriteReport("rows"));
        EXPECT_NE(refusal_.find(c.reason), std::string::npos) << refusal_;
        EXPECT_EQ(daybrook::testing::ReadFile(outside), "echo hello");
        if (folderThere) {
            // The same names as before mean that no temporary file stayed behind and that the
            // dangling link's target was not created.
            EXPECT_EQ(FolderNames(), before);
        }
    }
}

TEST_F(ReportFileTest, AGroupSharingPracticeGetsGroupFilesInAGroupFolder) {
    home_.WriteProfile("[GENERAL]\nShareWithGroup=1\n");
    chmod(folder_.c_str(), 0770);
    ASSERT_TRUE(WriteReport("rows"));
    EXPECT_EQ(ModeOf(path_), 0660u);
    // 0772 adds write permission for everyone else to the accepted 0770: sharing admits the group
    // only.
    chmod(folder_.c_str(), 0772);
    EXPECT_FALSE(WriteReport("rows"));
    EXPECT_NE(refusal_.find("written by others"), std::string::npos) << refusal_;
}

TEST_F(ReportFileTest, AFailedOrUnfinishedRunLeavesThePreviousReportWhole) {
    ASSERT_TRUE(WriteReport("the previous report"));
    {
        // Goes out of scope without a Close, as when a run is abandoned; its rows must not reach
        // path_.
        ReportFile unfinished;
        ASSERT_TRUE(unfinished.Create(path_.c_str()));
        unfinished.WriteText(std::string(100000, 'x'));
    }
    EXPECT_EQ(Contents(), "the previous report");
    {
        const daybrook::testing::FileSizeLimit limit(1000);
        EXPECT_FALSE(WriteReport(std::string(5000, 'y')));
    }
    EXPECT_EQ(Contents(), "the previous report");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"out.txt"});
}

TEST_F(ReportFileTest, AStoppedRunGoesBesideThePreviousReportUnderAStoppedName) {
    // The mark goes before the last extension only, and a leading dot does not begin an extension,
    // so ".hidden" gets it at the end.
    const std::pair<const char*, const char*> names[] = {{"tallyrun.txt", "tallyrun.stopped.txt"},
                                                         {"a.b.tsv", "a.b.stopped.tsv"},
                                                         {"report", "report.stopped"},
                                                         {".hidden", ".hidden.stopped"}};
    for (const auto& [name, stopped] : names) {
        EXPECT_EQ(StoppedReportName(name), stopped);
    }

    ASSERT_TRUE(WriteReport("the previous report"));
    const std::string stopped = folder_ + "/out.stopped.txt";
    {
        ReportFile run;
        ASSERT_TRUE(run.Create(path_.c_str()));
        run.WriteText("rows until the stop\n");
        ASSERT_TRUE(run.CloseStopped());
        EXPECT_EQ(run.PlacedPath(), stopped);
        EXPECT_FALSE(run.Sha256Hex().empty());
    }
    EXPECT_EQ(Contents(), "the previous report");
    EXPECT_EQ(daybrook::testing::ReadFile(stopped), "rows until the stop\r\n");
    EXPECT_EQ(ModeOf(stopped), 0600u);

    // A link planted at the stopped name is neither followed nor replaced.
    const std::string target = folder_ + "/target";
    std::ofstream(target) << "kept";
    // symlink fails if the name exists, so the stopped report of the first run has to go first.
    ASSERT_EQ(unlink(stopped.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), stopped.c_str()), 0);
    ReportFile run;
    ASSERT_TRUE(run.Create(path_.c_str()));
    run.WriteText("rows");
    EXPECT_FALSE(run.CloseStopped());
    EXPECT_EQ(daybrook::testing::ReadFile(target), "kept");
    EXPECT_TRUE(fs::is_symlink(stopped));
    EXPECT_EQ(Contents(), "the previous report");
}

TEST_F(ReportFileTest, EveryFailedWriteIsReported) {
    const daybrook::testing::FileSizeLimit limit(1 << 17);
    ReportFile small;
    ASSERT_TRUE(small.Create(path_.c_str()));
    // One byte over the limit of 131,072. The excess is still in the buffer after WriteText, so
    // only Close can discover the failure.
    small.WriteText(std::string((1 << 17) + 1, 'h'));
    EXPECT_FALSE(small.Failed());  // still partly buffered
    EXPECT_FALSE(small.Close());
    EXPECT_FALSE(small.IsOpen());

    ReportFile large;
    ASSERT_TRUE(large.Create(path_.c_str()));
    // At 40 bytes a row, the limit is crossed in row 3277, and 10000 rows are far more than
    // buffering can hide. The bound ends the loop if Failed never turns true.
    for (int i = 0; i < 10000 && !large.Failed(); ++i) {
        large.WriteBytes("a row that is forty characters long...\r\n");
    }
    EXPECT_TRUE(large.Failed());
    EXPECT_FALSE(large.Close());
    // Neither failed run put a file in place, and a failed report has an empty digest, so none can
    // be recorded for it.
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(large.Sha256Hex(), "");
}

}  // namespace
