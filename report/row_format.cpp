// The report's row formatter: plain byte copies and a small integer writer in place of
// printf, because the row is the innermost work of the report.
#include "report/row_format.h"

#include <cstdint>
#include <cstring>

namespace {

char* Put(char* out, std::string_view text, int limit) {
    const size_t n = text.size() < static_cast<size_t>(limit) ? text.size() : limit;
    if (n != 0) {
        std::memcpy(out, text.data(), n);
    }
    return out + n;
}

bool StartsLikeFormula(char first) {
    return first == '=' || first == '+' || first == '-' || first == '@';
}

bool BecomesBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Characters (Windows-1252) that a spreadsheet may trim or drop on import in front of a
// text: blanks, every control character, the no-break space, the soft hyphen, and the five
// bytes the code page leaves unassigned.
bool MayBeDroppedOnImport(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || byte == 0xA0 || byte == 0xAD || byte == 0x81 ||
           byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// A text from the database: cut to its limit, tabs and line breaks as blanks, and an
// apostrophe in front when a spreadsheet would read it as a formula. Spreadsheets may drop
// what stands before it on import, so the first character that none drops decides.
char* PutDatabaseText(char* out, std::string_view text, int limit) {
    const size_t n = text.size() < static_cast<size_t>(limit) ? text.size() : limit;
    size_t first = 0;
    while (first < n && MayBeDroppedOnImport(text[first])) {
        ++first;
    }
    if (first < n && StartsLikeFormula(text[first])) {
        *out++ = '\'';
    }
    // Tabs and line breaks are rare in a stored text: copy it eight bytes at a time, and
    // look at the bytes one by one only in a word that has one below 14 (the highest is '\r').
    constexpr uint64_t kOnes = 0x0101010101010101;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        std::memcpy(out + i, &word, 8);
        if (((word - kOnes * 14) & ~word & (kOnes * 0x80)) != 0) {
            for (size_t j = i; j < i + 8; ++j) {
                out[j] = BecomesBlank(out[j]) ? ' ' : out[j];
            }
        }
    }
    for (; i < n; ++i) {
        out[i] = BecomesBlank(text[i]) ? ' ' : text[i];
    }
    return out + n;
}

char* PutField(char* out, std::string_view text, int limit, bool fromDatabase) {
    return fromDatabase ? PutDatabaseText(out, text, limit) : Put(out, text, limit);
}

}  // namespace

char* FormatInt(char* out, int32_t value) {
    char digits[10];
    int count = 0;
    // Work on the magnitude as unsigned, so that INT32_MIN has one too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : value;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *out++ = '-';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

char* FormatInt2(char* out, int32_t value) {
    if (value >= 0 && value <= 9) {
        *out++ = ' ';
    }
    return FormatInt(out, value);
}

int FormatRow(const RowTexts& t, RowBuffer& row) {
    char* out = row.text;
    out = Put(out, t.procDate, column_limit::kDate);
    *out++ = '\t';
    out = Put(out, t.entryDate, column_limit::kDate);
    *out++ = '\t';
    out = FormatInt2(out, t.billingType);
    *out++ = '\t';
    out = PutDatabaseText(out, t.guarantor, column_limit::kName);
    *out++ = '\t';
    out = PutDatabaseText(out, t.patient, column_limit::kName);
    *out++ = '\t';
    out = PutField(out, t.procedureCode, column_limit::kProcedureCode, t.procedureCodeFromDatabase);
    *out++ = '\t';
    out = PutField(out, t.description, column_limit::kDescription, t.descriptionFromDatabase);
    *out++ = '\t';
    out = Put(out, t.tooth, column_limit::kTooth);
    *out++ = '\t';
    out = PutDatabaseText(out, t.surface, column_limit::kSurface);
    *out++ = '\t';
    out = Put(out, t.amount, column_limit::kAmount);
    *out++ = '\t';
    out = PutDatabaseText(out, t.provider, column_limit::kProvider);
    if (t.includeInsurance) {
        if (t.primaryPlanId != 0) {
            *out++ = '\t';
            out = PutDatabaseText(out, t.primaryPlanName, column_limit::kPlanName);
            *out++ = '\t';
            out = FormatInt(out, t.primaryPlanId);
        }
        if (t.secondaryPlanId != 0) {
            *out++ = '\t';
            out = PutDatabaseText(out, t.secondaryPlanName, column_limit::kPlanName);
            *out++ = '\t';
            out = FormatInt(out, t.secondaryPlanId);
        }
    }
    *out++ = '\r';
    *out++ = '\n';
    row.length = static_cast<int>(out - row.text);
    return row.length;
}
