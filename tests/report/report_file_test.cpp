// The report file writer: CRLF line ends, the file replaced with mode 0600, large output
// intact through the buffer and hashed as written, and a full disk reported instead of
// ignored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sodium.h>

#include <fstream>
#include <string>

#include "report/report_file.h"
#include "tests/support/test_files.h"

namespace {

class ReportFileTest : public ::testing::Test {
  protected:
    std::string Contents() const { return daybrook::testing::ReadFile(path_); }
    daybrook::testing::TempFolder folder_;
    std::string path_ = folder_ / "out.txt";
};

TEST_F(ReportFileTest, WritesTextsWithCrlfAndBytesAsTheyAre) {
    ReportFile file;
    ASSERT_TRUE(file.Create(path_.c_str()));
    file.WriteText("a\nb\n\nc");
    file.WriteBytes("x\ty\r\n");
    file.WriteText("\n\nend]");
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Contents(), "a\r\nb\r\n\r\ncx\ty\r\n\r\n\r\nend]");
    // sha256sum of the same bytes
    EXPECT_EQ(file.Sha256Hex(), "525c2c0dfde2c555a8a8db29a49edc4b657c045312773730fd6e1f6851c1ee96");
}

TEST_F(ReportFileTest, ReplacesTheFileAndCreatesItPrivate) {
    std::ofstream(path_) << "an older and much longer report";
    ReportFile file;
    ASSERT_TRUE(file.Create(path_.c_str()));
    file.WriteText("new");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Contents(), "new");

    const std::string fresh = folder_ / "fresh.txt";
    ReportFile second;
    ASSERT_TRUE(second.Create(fresh.c_str()));
    ASSERT_TRUE(second.Close());
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ReportFileTest, LargeOutputPassesThroughTheBufferIntact) {
    std::string expected;
    ReportFile file;
    ASSERT_TRUE(file.Create(path_.c_str()));
    for (int i = 0; i < 20000; ++i) {
        const std::string row = "row " + std::to_string(i) + std::string(i % 37, 'x') + "\r\n";
        file.WriteBytes(row);
        expected += row;
    }
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Contents(), expected);

    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(expected.data()),
                       expected.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    EXPECT_EQ(file.Sha256Hex(), hex);
}

TEST_F(ReportFileTest, CannotOpenInAMissingFolder) {
    ReportFile file;
    EXPECT_FALSE(file.Create((folder_ / "missing/out.txt").c_str()));
    EXPECT_FALSE(file.IsOpen());
}

TEST(ReportFileFullDisk, EveryFailedWriteIsReported) {
    ReportFile small;
    ASSERT_TRUE(small.Create("/dev/full"));
    small.WriteText("header\n");
    EXPECT_FALSE(small.Failed());  // still buffered
    EXPECT_FALSE(small.Close());
    EXPECT_FALSE(small.IsOpen());

    ReportFile large;
    ASSERT_TRUE(large.Create("/dev/full"));
    for (int i = 0; i < 10000 && !large.Failed(); ++i) {
        large.WriteBytes("a row that is forty characters long...\r\n");
    }
    EXPECT_TRUE(large.Failed());
    EXPECT_FALSE(large.Close());
    EXPECT_EQ(large.Sha256Hex(), "");
}

}  // namespace
