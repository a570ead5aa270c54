// Fuzz target: the CSV reader; the text read in small chunks (the first byte picks their
// size) reads as it does whole; every row it reads, written back with the exporter's
// quoting, reads again as the same fields, and a message never shows a control character.
#include <cstdlib>
#include <string>
#include <vector>

#include "csv.h"
#include "fuzz_input.h"
#include "message_text.h"

namespace {

bool ShowsControl(const std::string& text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return true;
        }
    }
    return false;
}

// Every row with its line, or the error that ends the reading, as one text.
std::string ReadAll(dbtool::CsvSource& source) {
    dbtool::CsvReader reader(source);
    std::vector<std::string> fields;
    std::string rows;
    try {
        while (reader.Next(fields)) {
            rows += std::to_string(reader.RowLine()) + ':';
            for (const std::string& field : fields) {
                rows += std::to_string(field.size()) + '=' + field;
            }
            rows += '\n';
        }
    } catch (const dbtool::CsvSyntaxError& error) {
        rows += std::to_string(error.line()) + ',' + std::to_string(error.column()) + ' ' +
                error.what();
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    unsigned char chunk = 0;
    input.Fill(&chunk, 1);
    const std::string text = input.Rest();
    dbtool::CsvText whole(text);
    dbtool::CsvText inChunks(text, chunk % 16 + 1);
    if (ReadAll(whole) != ReadAll(inChunks)) {
        std::abort();
    }
    whole.Rewind();
    dbtool::CsvReader reader(whole);
    std::vector<std::string> fields;
    try {
        while (reader.Next(fields)) {
            std::string again;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (i > 0) {
                    again += ',';
                }
                dbtool::AppendCsvField(again, fields[i]);
                if (ShowsControl(dbtool::QuotedValue(fields[i]))) {
                    std::abort();
                }
            }
            again += "\r\n";
            std::vector<std::string> reread;
            dbtool::CsvText againSource(again);
            dbtool::CsvReader second(againSource);
            // An empty single field writes back as an empty line, which carries no row, and a
            // byte order mark only counts at the start of a text.
            const bool read = second.Next(reread);
            const bool startsWithMark = fields[0].rfind("\xEF\xBB\xBF", 0) == 0;
            if (!startsWithMark &&
                (read ? reread != fields : !(fields.size() == 1 && fields[0].empty()))) {
                std::abort();
            }
        }
    } catch (const dbtool::CsvSyntaxError& error) {
        if (error.line() < 1 || error.column() < 1) {
            std::abort();
        }
    }
    return 0;
}
