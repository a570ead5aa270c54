// The CSV file source: a file read whole as it stood, and refused with a message naming it
// when it was cut short, grew or was rewritten between two chunks of the reading.
#include "csv_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace dbtool {
namespace {

using daybrook::testing::TempFolder;

// Rows of one number each, longer than a few of the reader's chunks.
std::string ManyRows() {
    std::string text = "n\n";
    for (int i = 0; text.size() < 4 * CsvReader::kChunkBytes; ++i) {
        text += std::to_string(i) + "\n";
    }
    return text;
}

// Reads path through a CsvReader, calling between after the first row; the rows' fields
// end to end.
std::string ReadRows(const std::string& path, const std::function<void()>& between) {
    CsvFile file(path);
    CsvReader reader(file);
    std::vector<std::string> fields;
    std::string text;
    while (reader.Next(fields)) {
        text += fields.at(0) + "\n";
        if (reader.RowLine() == 1) {
            between();
        }
    }
    return text;
}

struct Change {
    const char* name;
    std::function<void(const std::string& path)> make;
};

class CsvFileChangeTest : public ::testing::TestWithParam<Change> {};

TEST_P(CsvFileChangeTest, IsRefusedNamingTheFile) {
    TempFolder folder;
    const std::string path = folder.Write("t.csv", ManyRows());
    try {
        ReadRows(path, [&] { GetParam().make(path); });
        FAIL() << "read whole";
    } catch (const FileReadError& error) {
        EXPECT_EQ(std::string(error.what()), path + " changed while it was read");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CsvFileChangeTest,
    ::testing::Values(
        // Cut inside a row, which would otherwise read as a shorter number.
        Change{"cut_short",
               [](const std::string& path) {
                   ASSERT_EQ(::truncate(path.c_str(), 2 * CsvReader::kChunkBytes + 3), 0);
               }},
        Change{"grown",
               [](const std::string& path) { std::ofstream(path, std::ios::app) << "7\n"; }},
        // The same size, written over: only the modification time tells.
        Change{"rewritten",
               [](const std::string& path) {
                   struct stat info {};
                   ASSERT_EQ(::stat(path.c_str(), &info), 0);
                   const timespec times[2] = {info.st_atim,
                                              {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
                   ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvFile, AFileThatStandsStillReadsWholeAndAgainAfterARewind) {
    TempFolder folder;
    const std::string text = ManyRows();
    const std::string path = folder.Write("t.csv", text);
    EXPECT_EQ(ReadRows(path, [] {}), text);

    CsvFile file(path);
    EXPECT_EQ(file.size(), text.size());
    for (int pass = 0; pass < 2; ++pass) {
        std::string read;
        std::vector<char> chunk(1000);
        while (const std::size_t n = file.Read(chunk)) {
            read.append(chunk.data(), n);
        }
        EXPECT_EQ(read, text) << pass;
        file.Rewind();
    }
}

TEST(CsvFile, WhatCannotBeReadIsNamed) {
    TempFolder folder;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {folder / "missing.csv", "No such file or directory"},
        {folder.path(), "not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            CsvFile file(path);
            ADD_FAILURE() << path;
        } catch (const FileReadError& error) {
            EXPECT_EQ(std::string(error.what()), "cannot read " + path + ": " + reason);
        }
    }
}

}  // namespace
}  // namespace dbtool
