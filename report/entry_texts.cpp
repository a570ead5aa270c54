// The entry's own texts and its row, shared by the walk and the benchmark's floor.
#include "report/entry_texts.h"

#include "common/calendar.h"
#include "common/names_money.h"

// Turns a procedure-log entry and its looked-up records into column texts, then into a report row.
// MakeEntryTexts fills the caller's buffers and must run before RowTextsFor, which points the row
// at them; DateText skips the conversion while the day repeats.
void DateText::Make(DateNum day) {
    // Without made_, a first call for day 0 would match the initial day_ and leave the text empty.
    if (!made_ || day != day_) {
        DateToText(text_, day);
        day_ = day;
        made_ = true;
    }
}

void MakeEntryTexts(HWND window, const ProcLogRecord& log, const ProcCodeRecord& code,
                    const DefinitionRecord& definition, EntryTexts& texts) {
    texts.procDate.Make(log.procDate());
    texts.entryDate.Make(log.entryDate());
    // The buffers are reused from row to row, so an entry without a tooth must not show the
    // previous one's.
    texts.tooth[0] = '\0';
    texts.surface = {};
    if (ClassifyEntry(log) == EntryClass::PostedOrInsurance && log.payClass() != 3) {
        QLM_ToothText(window, log.toothCode1(), log.toothCode2(), code.toothInfo1(),
                      code.toothInfo2(), log.toothCode3(), texts.tooth);
        texts.tooth[3] = '\0';
        texts.surface = log.surfaceText();
    }
    texts.description = Describe(log, code, definition, texts.scratch);
    MoneyToText(texts.amount, log.amount());
}

RowTexts RowTextsFor(const ProcLogRecord& log, const ProcCodeRecord& code, const EntryTexts& texts,
                     int32_t billingType, std::string_view guarantor, std::string_view patient) {
    RowTexts row;
    row.procDate = texts.procDate.text();
    row.entryDate = texts.entryDate.text();
    row.billingType = billingType;
    row.guarantor = guarantor;
    row.patient = patient;
    const bool showsCode = ShowsProcedureCode(log);
    // An entry that shows no code gets a single space, marked as not coming from the database.
    row.procedureCode = showsCode ? code.codeText() : std::string_view(" ");
    row.procedureCodeFromDatabase = showsCode;
    row.description = texts.description.text;
    row.descriptionFromDatabase = texts.description.fromDatabase;
    row.tooth = texts.tooth;
    row.surface = texts.surface;
    row.amount = texts.amount;
    row.provider = log.providerId();
    return row;
}
