// The choice of the report's form by its file name.
#include "report/report_output.h"

#include <cctype>

#include "report/tab_separated_output.h"
#include "report/workbook_output.h"

bool NamesWorkbook(std::string_view path) {
    constexpr std::string_view kEnding = ".xlsx";
    // Names of five characters or fewer end here, so the substr and the look at the character
    // before the ending stay within path.
    if (path.size() <= kEnding.size()) {
        return false;
    }
    const std::string_view ending = path.substr(path.size() - kEnding.size());
    for (size_t i = 0; i < kEnding.size(); ++i) {
        // tolower is undefined for a negative char, hence the cast.
        if (std::tolower(static_cast<unsigned char>(ending[i])) != kEnding[i]) {
            return false;
        }
    }
    // "out/.xlsx" has nothing before its ending and counts as tab-separated.
    return path[path.size() - kEnding.size() - 1] != '/';
}

std::unique_ptr<ReportOutput> MakeReportOutput(std::string_view path) {
    if (NamesWorkbook(path)) {
        return std::make_unique<WorkbookOutput>();
    }
    return std::make_unique<TabSeparatedOutput>();
}
