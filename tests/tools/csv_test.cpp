// The CSV reader: quoting, line ends, empty lines, ragged rows, and its syntax errors with
// their line and column, the same whatever chunks the text comes in; the writer's quoting
// read back by the reader.
#include "csv.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace dbtool {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// What the reader gets at a time: one byte up to the whole text, so that rows, quoted line
// breaks, CRLF and the byte order mark fall across the reader's refills.
constexpr std::size_t kChunks[] = {1, 2, 3, 7, std::numeric_limits<std::size_t>::max()};

Rows ReadAll(std::string_view text, std::vector<long>* lines = nullptr,
             std::size_t mostPerRead = std::numeric_limits<std::size_t>::max()) {
    CsvText source(text, mostPerRead);
    CsvReader reader(source);
    Rows rows;
    std::vector<std::string> fields;
    while (reader.Next(fields)) {
        rows.push_back(fields);
        if (lines != nullptr) {
            lines->push_back(reader.RowLine());
        }
    }
    return rows;
}

struct ReadCase {
    const char* name;
    std::string text;
    Rows rows;
};

class CsvReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvReadTest, ReadsTheRowsInChunksOfAnySize) {
    for (const std::size_t chunk : kChunks) {
        EXPECT_EQ(ReadAll(GetParam().text, nullptr, chunk), GetParam().rows) << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReadTest,
    ::testing::Values(
        ReadCase{"lf", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        ReadCase{"crlf_no_final_end", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
        ReadCase{"empty_fields", ",\n,x,\n", {{"", ""}, {"", "x", ""}}},
        ReadCase{"quoted_separators",
                 "\"a,b\",\"c\td\",\"line\r\nbreak\",\"say \"\"hi\"\"\"\n",
                 {{"a,b", "c\td", "line\r\nbreak", "say \"hi\""}}},
        ReadCase{"empty_quoted", "\"\",x\n", {{"", "x"}}},
        ReadCase{"blank_lines_and_bom",
                 "\xEF\xBB\xBF"
                 "a\n\n\r\nb\n\n",
                 {{"a"}, {"b"}}},
        ReadCase{"ragged", "a,b,c\n1\n1,2,3,4\n", {{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}}},
        ReadCase{"tab_unquoted", "a\tb,c\n", {{"a\tb", "c"}}},
        ReadCase{"bom_then_quoted_line_breaks",
                 "\xEF\xBB\xBF"
                 "id,note\r\n1,\"two\r\nlines, \"\"quoted\"\"\"\r\n\r\n2,\"\n\"\n",
                 {{"id", "note"}, {"1", "two\r\nlines, \"quoted\""}, {"2", "\n"}}},
        ReadCase{"only_a_bom", "\xEF\xBB\xBF", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReader, RowLinesCountTheLinesInsideQuotes) {
    for (const std::size_t chunk : kChunks) {
        std::vector<long> lines;
        ReadAll("h\n\"two\nlines\"\n\nlast\n", &lines, chunk);
        EXPECT_EQ(lines, (std::vector<long>{1, 2, 5})) << chunk;
    }
}

struct ErrorCase {
    const char* name;
    std::string text;
    long line;
    std::size_t column;
};

class CsvErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CsvErrorTest, NamesLineAndColumnInChunksOfAnySize) {
    for (const std::size_t chunk : kChunks) {
        SCOPED_TRACE(chunk);
        try {
            ReadAll(GetParam().text, nullptr, chunk);
            ADD_FAILURE() << "no error";
        } catch (const CsvSyntaxError& error) {
            EXPECT_EQ(error.line(), GetParam().line);
            EXPECT_EQ(error.column(), GetParam().column);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvErrorTest,
    ::testing::Values(
        ErrorCase{"unterminated_quote", "a,b\n1,\"open\nstill\n", 2, 2},
        ErrorCase{"quote_inside_plain_field", "a,b\n1,x\"y\n", 2, 2},
        ErrorCase{"text_after_closing_quote", "a\n\"x\"y\n", 2, 1},
        ErrorCase{"lone_carriage_return", "a,b\r1,2\n", 1, 2},
        // The reader holds one row at a time: an endless one is refused where
        // it outgrows the buffer, not read to the end of the file.
        ErrorCase{"row_too_long",
                  "a,b\n1,\"x\n" + std::string(2 * CsvReader::kMaxRowBytes, 'x') + "\"\n", 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvWriter, QuotesWhatNeedsItAndReadsBack) {
    const std::vector<std::string> fields = {"plain",    "a,b", "say \"x\"", "two\r\nlines",
                                             " padded ", "",    "tab\there"};
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) {
            line += ',';
        }
        AppendCsvField(line, fields[i]);
    }
    EXPECT_EQ(line, "plain,\"a,b\",\"say \"\"x\"\"\",\"two\r\nlines\",\" padded \",,tab\there");
    EXPECT_EQ(ReadAll(line + "\r\n"), Rows{fields});
}

}  // namespace
}  // namespace dbtool
