// Checks and conversion of the batch tool's options.
#include "batch_options.h"

#include <cstdio>
#include <cstring>
#include <regex>
#include <utility>

#include "common/windows1252.h"
#include "desktop.h"
#include "options/date_text.h"
#include "relative_range.h"
#include "report/options_check.h"

namespace {

// The dialog lets a provider ID be typed with at most 4 characters.
constexpr size_t kMaxProviderIdLength = 4;
constexpr int kMaxBillingType = 255;  // billing types are one byte in the account

// Returns false in every case, so that a bool check can print its reason and fail in one return
// statement.
bool Refuse(const std::string& why) {
    std::fprintf(stderr, "daybrook-report: %s\n", why.c_str());
    return false;
}

// An empty argument is no bound, as an emptied field of the dialog. The argument is UTF-8,
// the stored IDs Windows-1252: it is compared in the code page's bytes.
bool CopyProvider(const std::string& text, const char* option, char (&bound)[kProviderBoundSize]) {
    const std::optional<std::string> id = Utf8AsWindows1252(text);
    if (!id) {
        return Refuse(std::string(option) + " holds a character that no provider ID can have " +
                      "(IDs are Windows-1252 texts)");
    }
    // The length is taken after the conversion, where a character is one byte: "ÄÖÜ1" is 7 bytes
    // as typed but 4 here, and passes. The all-providers word is compared first, so the limit does
    // not apply to it.
    if (*id != kAllProviders && id->size() > kMaxProviderIdLength) {
        return Refuse(std::string(option) + " must be a provider ID of 1 to 4 characters or " +
                      kAllProviders);
    }
    TakeProviderBound(*id, bound);
    return true;
}

bool CheckBilling(int value, const char* option) {
    // Each bound is checked alone, while still an int; the order of the two bounds is not looked
    // at here.
    if (value < 0 || value > kMaxBillingType) {
        return Refuse(std::string(option) + " must be a billing type from 0 (all) to 255");
    }
    return true;
}

bool DefaultOutputPath(char (&path)[kOutputPathSize]) {
    char folder[260] = {};
    // One byte less than the buffer is offered, so the last zero of the initializer stays as the
    // terminator.
    QLM_GetExportPath(folder, 259);
    const std::string full = std::string(folder) + kDefaultReportFileName;
    // A path exactly as long as the buffer is refused too, since the terminating zero needs the
    // last byte.
    if (full.size() >= sizeof path) {
        return Refuse("the export folder's path is too long for the report file");
    }
    // std::string::copy writes no terminator; the zeros laid down first end the text.
    std::memset(path, 0, sizeof path);
    full.copy(path, sizeof path - 1);
    return true;
}

bool ReadDates(const BatchArguments& a, ReportOptions& options) {
    // The from date is read first, so when both are bad only that one is reported. A bad to date
    // leaves options.fromDate already changed; BuildReportOptions then drops the options.
    for (const auto& [text, date] :
         {std::pair{&a.fromDate, &options.fromDate}, std::pair{&a.toDate, &options.toDate}}) {
        const DateReading reading = ReadBatchDate(*text);
        if (!reading.accepted()) {
            QLM_MessageByNumber(nullptr, QLM_KIND_ERROR, reading.message, 0, 0, 0);
            return false;
        }
        *date = reading.date;
    }
    return true;
}

// The range's days: a relative range from the suite's today when one is named, else the
// two dates.
bool TakeDays(const BatchArguments& a, ReportOptions& options) {
    // A named range wins: the two date arguments are then not even read, so a malformed one goes
    // unreported.
    if (a.range.empty()) {
        return ReadDates(a, options);
    }
    const std::optional<DayRange> days = RelativeRange(a.range, QLM_SysDate(0, nullptr));
    if (!days) {
        return Refuse(std::string("--range must be ") + kRelativeRangeNames);
    }
    options.fromDate = days->from;
    options.toDate = days->to;
    return true;
}

}  // namespace

// Only a text that is wholly four, two and two digits is taken as year-month-day; anything else,
// such as "2024-2-3", goes to ReadDateText. Once the shape matches there is no second try:
// "2024-02-30" whose QLM_DateIn result is 0 gives the invalid-date message.
DateReading ReadBatchDate(const std::string& text) {
    static const std::regex iso(R"((\d{4})-(\d{2})-(\d{2}))");
    std::smatch m;
    if (!std::regex_match(text, m, iso)) {
        return ReadDateText(text.c_str(), true);
    }
    const DateNum date =
        QLM_DateIn(static_cast<int16_t>(std::stoi(m[1])), static_cast<int16_t>(std::stoi(m[2])),
                   static_cast<int16_t>(std::stoi(m[3])));
    return date == 0 ? DateReading{QLM_MSG_DATE_INVALID, 0} : DateReading{0, date};
}

// Names match exactly, case included; an unknown one gives nullopt and leaves the message to the
// caller.
std::optional<RecordKind> RecordKindOf(const std::string& name) {
    struct Named {
        const char* name;
        RecordKind kind;
    };
    static constexpr Named kinds[] = {
        {"all", RecordKind::All},
        {"no-special", RecordKind::AllButSpecial},
        {"special", RecordKind::SpecialAdjustments},
        {"initial", RecordKind::InitialBalances},
        {"ledger", RecordKind::LedgerTransactions},
    };
    for (const Named& named : kinds) {
        if (name == named.name) {
            return named.kind;
        }
    }
    return std::nullopt;
}

// Starts from the defaults and overwrites them argument by argument. The first refusal reports
// itself and ends the build, so a caller gets either complete options or none.
std::optional<ReportOptions> BuildReportOptions(const BatchArguments& a) {
    ReportOptions options = DefaultReportOptions();
    if (a.by != "entry" && a.by != "procedure") {
        Refuse("--by must be entry or procedure");
        return std::nullopt;
    }
    options.dateKind = a.by == "procedure" ? DateKind::Procedure : DateKind::Entry;
    if (!TakeDays(a, options)) {
        return std::nullopt;
    }
    if (!CopyProvider(a.fromProvider, "--from-provider", options.fromProvider) ||
        !CopyProvider(a.toProvider, "--to-provider", options.toProvider) ||
        !CheckBilling(a.fromBilling, "--from-billing") ||
        !CheckBilling(a.toBilling, "--to-billing")) {
        return std::nullopt;
    }
    options.fromBillingType = a.fromBilling;
    options.toBillingType = a.toBilling;
    const auto kind = RecordKindOf(a.kind);
    if (!kind) {
        Refuse("--kind must be all, no-special, special, initial or ledger");
        return std::nullopt;
    }
    options.recordKind = *kind;
    // Tested on the converted kind, so recordKind must be set before this point.
    if (a.insurance && options.recordKind != RecordKind::LedgerTransactions) {
        Refuse("--insurance goes only with --kind ledger");
        return std::nullopt;
    }
    options.includeInsurance = a.insurance ? 1 : 0;
    // Runs after the dates, providers, billing types, kind and insurance flag are in place,
    // because it judges them as one set; the output path is filled in only afterwards.
    if (const OptionsRefusal refusal = CheckReportOptions(options); refusal.refused()) {
        ShowOptionsRefusal(nullptr, refusal);
        return std::nullopt;
    }
    if (a.out.empty()) {
        if (!DefaultOutputPath(options.outputPath)) {
            return std::nullopt;
        }
    } else if (a.out.size() >= sizeof options.outputPath) {
        Refuse("--out: the path is longer than 287 characters");
        return std::nullopt;
    } else {
        a.out.copy(options.outputPath, sizeof options.outputPath - 1);
    }
    return options;
}
