// The texts of a kept procedure-log entry that come from the entry itself and from its code
// and definition records, and the row they make with the names and the billing type: what
// the report's walk writes for every row.
#pragma once

#include <cstdint>
#include <string_view>

#include "qlm32.h"
#include "report/records.h"
#include "report/report_texts.h"
#include "report/row_format.h"

// A date's text, made again only for another day: the rows of a day share their entry date,
// and most their procedure date.
class DateText {
  public:
    // Makes the text of day, unless it holds it already.
    void Make(DateNum day);
    // The text last made; empty before the first.
    const char* text() const { return text_; }

  private:
    bool made_ = false;
    DateNum day_ = 0;
    char text_[12] = {};
};

// Buffers of the sizes the file's columns keep. Not copyable: the description may point
// into scratch.
struct EntryTexts {
    EntryTexts() = default;
    EntryTexts(const EntryTexts&) = delete;
    EntryTexts& operator=(const EntryTexts&) = delete;

    DateText procDate;
    DateText entryDate;
    char tooth[4] = {};
    std::string_view surface;  // the entry's surfaces, for posted procedures only
    char scratch[32];
    DescriptionText description{};
    char amount[20];
};

// Fills texts from the entry and the code and definition buffers read for it (zeros when
// not found); window is passed on to the tooth text.
void MakeEntryTexts(HWND window, const ProcLogRecord& log, const ProcCodeRecord& code,
                    const DefinitionRecord& definition, EntryTexts& texts);

// The row of the entry without insurance pairs; valid while log, code, texts and the two
// names are.
RowTexts RowTextsFor(const ProcLogRecord& log, const ProcCodeRecord& code, const EntryTexts& texts,
                     int32_t billingType, std::string_view guarantor, std::string_view patient);
