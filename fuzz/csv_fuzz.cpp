// Fuzz target: the CSV reader; every row it reads, written back with the exporter's
// quoting, reads again as the same fields, and a message never shows a control character.
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzInput(data, size).Rest();
    dbtool::CsvReader reader(text);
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
            dbtool::CsvReader second(again);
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
