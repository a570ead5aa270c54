// The viewer launch after a report: spreadsheet first, then the word processor.
#include "app/report_viewer.h"

#include "desktop.h"

namespace {
constexpr int16_t kShowMode = 5;  // shown normally
}

std::string ViewerCommandLine(const char* program, const char* path) {
    std::string line = std::string(program) + " \"";
    size_t backslashes = 0;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '\\') {
            ++backslashes;
            continue;
        }
        if (*c == '"') {
            line.append(2 * backslashes + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += *c;
    }
    // Before the closing quote every backslash is doubled, so none escapes it.
    line.append(2 * backslashes, '\\');
    line += '"';
    return line;
}

int OpenReportFile(HWND owner, const char* path) {
    if (QLM_RunProgram(ViewerCommandLine("excel.exe", path).c_str(), kShowMode) !=
        QLM_RUN_NOT_STARTED) {
        return 1;
    }
    if (QLM_RunProgram(ViewerCommandLine("winword.exe", path).c_str(), kShowMode) !=
        QLM_RUN_NOT_STARTED) {
        return 1;
    }
    MessageBox(owner, "Cannot Execute Excel or Word!", "Daybrook", QLM_MB_OK);
    return 0;
}
