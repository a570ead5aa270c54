// QLM_RunProgram: opens files in the programs that stand for the desktop's spreadsheet and
// word processor, or starts any other program named by a command line.
#include <strings.h>

#include "corvane/launcher.h"
#include "corvane/profile.h"
#include "qlm32.h"

extern "C" int16_t QLM_RunProgram(const char* commandLine, int16_t) {
    if (commandLine == nullptr) {
        return QLM_RUN_NOT_STARTED;
    }
    const auto split = corvane::SplitCommandLine(commandLine);
    if (!split || split->empty()) {
        return QLM_RUN_NOT_STARTED;
    }
    std::vector<std::string> argv;
    const std::string& program = split->front();
    if (strcasecmp(program.c_str(), "excel.exe") == 0) {
        argv = corvane::SpreadsheetCommand();
    } else if (strcasecmp(program.c_str(), "winword.exe") == 0) {
        argv = corvane::WordProcessorCommand();
    } else {
        argv.push_back(program);
    }
    if (argv.empty()) {
        return QLM_RUN_NOT_STARTED;
    }
    argv.insert(argv.end(), split->begin() + 1, split->end());
    return corvane::StartDetached(argv) ? QLM_RUN_STARTED : QLM_RUN_NOT_STARTED;
}
