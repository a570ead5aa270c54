// The report run's two audit entries, composed from the header's texts and the run's figures.
#include "report/run_audit.h"

#include <errno.h>

#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "db/db_messages.h"
#include "qlm32.h"
#include "report/report_texts.h"

namespace {

// The header's option texts: its first line's fields after the title, and its second line.
std::vector<std::string> OptionTexts(const ReportOptions& options) {
    const std::string header = ComposeHeader(options);
    const std::string_view first = std::string_view(header).substr(0, header.find('\n'));
    std::vector<std::string> texts;
    // Starting at the first tab leaves the title out. A first line of "T\tA\tB" gives "A" and "B";
    // one without a tab gives nothing here.
    std::size_t from = first.find('\t');
    while (from != std::string_view::npos) {
        const std::size_t tab = first.find('\t', from + 1);
        // Behind the last tab there is no further one, so the count is npos and substr takes the
        // rest of the line.
        texts.emplace_back(
            first.substr(from + 1, tab == std::string_view::npos ? tab : tab - from - 1));
        from = tab;
    }
    // first.size() is the index of the line break, so the second line begins one further. This
    // counts on ComposeHeader returning a line break: without one, second would lie past the end
    // and substr would throw.
    const std::size_t second = first.size() + 1;
    texts.emplace_back(header.substr(second, header.find('\n', second) - second));
    return texts;
}

// The switch has no default, so a compiler's switch warning can point to an outcome added without
// a text.
const char* OutcomeText(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Written:
            return "written";
        case RunOutcome::EngineStopped:
            return "stopped by an engine error";
        case RunOutcome::WriteFailed:
            return "write failed";
        case RunOutcome::OpenFailed:
            return "a table or the file would not open";
    }
    return "unknown";
}

// Taking the array by reference keeps its size: sizeof reason is 256 here, not the size of a
// pointer.
int32_t Append(const std::vector<QlmAuditField>& fields, char (&reason)[256]) {
    return QLM_AuditAppend(fields.data(), static_cast<int16_t>(fields.size()), reason,
                           sizeof reason);
}

}  // namespace

int32_t AuditRunStart(const ReportOptions& options) {
    const std::vector<std::string> texts = OptionTexts(options);
    // strnlen stops at the field's end, because a path that fills the field has no terminator.
    const std::string path(options.outputPath,
                           strnlen(options.outputPath, sizeof options.outputPath));
    // Paired with OptionTexts by position: the header's second line comes last there, so it is
    // "kind" when the first line has three fields after its title. A field added to or moved in
    // the header shifts these names.
    static constexpr const char* kOptionNames[] = {"range", "providers", "billing", "kind"};
    std::vector<QlmAuditField> fields = {{"event", "start", 0},
                                         {"program", program_invocation_short_name, 0}};
    for (std::size_t i = 0; i < texts.size() && i < std::size(kOptionNames); ++i) {
        fields.push_back({kOptionNames[i], texts[i].c_str(), 0});
    }
    fields.push_back({"output", path.c_str(), 0});
    char reason[256] = {};
    const int32_t entry = Append(fields, reason);
    if (entry == 0) {
        ShowMessageBox("The report was not started: the audit trail cannot be written.\n%s",
                       reason);
    }
    return entry;
}

int32_t AuditRunEnd(int32_t startEntry, RunOutcome outcome, int32_t unreadRecords,
                    const ProgressState& progress, const EndedFile& file) {
    const std::string run = std::to_string(startEntry);
    std::string outcomeText = OutcomeText(outcome);
    // Added to the outcome, not put in its place: "written; records not read in full: 3".
    if (unreadRecords > 0) {
        outcomeText += "; records not read in full: " + std::to_string(unreadRecords);
    }
    const std::string days = std::to_string(progress.daysRead);
    const std::string records = std::to_string(progress.recordsRead);
    const std::string rows = std::to_string(progress.recordsWritten);
    // The last member is 1 for the values made from numbers and 0 for the texts. The strings
    // behind the c_str() pointers are named locals or the caller's file, so they outlive the
    // append.
    const std::vector<QlmAuditField> fields = {{"event", "end", 0},
                                               {"run", run.c_str(), 1},
                                               {"outcome", outcomeText.c_str(), 0},
                                               {"days", days.c_str(), 1},
                                               {"records", records.c_str(), 1},
                                               {"rows", rows.c_str(), 1},
                                               {"file", file.path.c_str(), 0},
                                               {"sha256", file.sha256.c_str(), 0}};
    char reason[256] = {};
    if (Append(fields, reason) == 0) {
        ShowMessageBox("The audit trail missed the end of this report.\n%s", reason);
        // WriteReport turns this 0 into a result of 0, even when the report file itself was
        // written.
        return 0;
    }
    return 1;
}
