// The row formatter of the report: composes one row from its column texts into a fixed
// buffer, with the columns' limits, without allocation or printf. Texts from the database
// are made safe for a spreadsheet here: tabs and line breaks become blanks, and a text
// that a spreadsheet would take for a formula gets one apostrophe in front.
#pragma once

#include <cstdint>
#include <string_view>

// Longest texts the columns keep.
namespace column_limit {
inline constexpr int kDate = 10;
inline constexpr int kName = 99;
inline constexpr int kProcedureCode = 51;
inline constexpr int kDescription = 99;
inline constexpr int kTooth = 3;
inline constexpr int kSurface = 9;
inline constexpr int kAmount = 19;
inline constexpr int kProvider = 4;
inline constexpr int kPlanName = 49;
}  // namespace column_limit

// The column texts of one row. Views must stay valid until FormatRow returns.
struct RowTexts {
    std::string_view procDate;
    std::string_view entryDate;
    int32_t billingType = 0;
    std::string_view guarantor;  // from the database
    std::string_view patient;    // from the database
    std::string_view procedureCode;
    bool procedureCodeFromDatabase = false;
    std::string_view description;
    bool descriptionFromDatabase = false;
    std::string_view tooth;
    std::string_view surface;  // from the database
    std::string_view amount;
    std::string_view provider;  // from the database
    // Insurance pairs: written only when includeInsurance is set and the id is not 0.
    bool includeInsurance = false;
    int32_t primaryPlanId = 0;
    std::string_view primaryPlanName;  // from the database
    int32_t secondaryPlanId = 0;
    std::string_view secondaryPlanName;  // from the database
};

// Room for the longest row: fifteen columns at their limits, an apostrophe for each
// database text, the tabs and the CRLF.
inline constexpr int kRowCapacity = 640;

struct RowBuffer {
    char text[kRowCapacity];
    int length = 0;
    std::string_view view() const { return {text, static_cast<size_t>(length)}; }
};

// Composes the row of texts into row, ending it with CRLF. Returns the row's length.
int FormatRow(const RowTexts& texts, RowBuffer& row);

// Writes value as "%d" would at out (at least 11 bytes of room); returns the end.
char* FormatInt(char* out, int32_t value);
// Writes value as "%2d" would at out (at least 11 bytes of room); returns the end.
char* FormatInt2(char* out, int32_t value);
