// Fuzz target: the record views and the row formatter over arbitrary record bytes: a row
// fits its buffer, ends with its only CRLF, and no database text in it starts a formula.
#include <algorithm>
#include <cstdlib>

#include "fuzz_input.h"
#include "report/entry_texts.h"
#include "report/records.h"
#include "report/report_texts.h"
#include "report/row_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    ProcLogRecord log;
    ProcCodeRecord code;
    DefinitionRecord definition;
    PatientRecord guarantor, patient;
    input.Fill(log.bytes, sizeof log.bytes);
    input.Fill(code.bytes, sizeof code.bytes);
    input.Fill(definition.bytes, sizeof definition.bytes);
    input.Fill(guarantor.bytes, sizeof guarantor.bytes);
    input.Fill(patient.bytes, sizeof patient.bytes);
    uint8_t billingType = 0;
    input.Fill(&billingType, 1);

    EntryTexts texts;
    MakeEntryTexts(nullptr, log, code, definition, texts);
    char guarantorName[100], patientName[100];
    PatientNameText(guarantorName, guarantor);
    PatientNameText(patientName, patient);
    RowTexts row = RowTextsFor(log, code, texts, billingType, guarantorName, patientName);
    row.includeInsurance = true;
    row.primaryPlanId = -1;
    row.primaryPlanName = patient.lastName();
    row.secondaryPlanId = 2147483647;
    row.secondaryPlanName = code.description();

    RowBuffer buffer;
    const int length = FormatRow(row, buffer);
    if (length < 2 || length > kRowCapacity ||
        buffer.view().find_first_of("\r\n") != static_cast<size_t>(length - 2)) {
        std::abort();
    }
    // A field that begins (after blanks) with a formula character begins with its guard.
    size_t start = 0;
    const std::string_view text = buffer.view().substr(0, static_cast<size_t>(length - 2));
    for (int column = 1; start <= text.size(); ++column) {
        const size_t tab = std::min(text.find('\t', start), text.size());
        const std::string_view field = text.substr(start, tab - start);
        const size_t first = field.find_first_not_of(' ');
        const bool database = column == 4 || column == 5 || column == 9 || column == 11 ||
                              column == 12 || column == 14;
        if (database && first != std::string_view::npos &&
            std::string_view("=+-@").find(field[first]) != std::string_view::npos) {
            std::abort();
        }
        start = tab + 1;
    }
    return 0;
}
