// Checks and conversion of the batch tool's options.
#include "batch_options.h"

#include <cstdio>
#include <cstring>
#include <regex>

#include "desktop.h"
#include "report/options_check.h"

namespace {

// The dialog lets a provider ID be typed with at most 4 characters.
constexpr size_t kMaxProviderIdLength = 4;
constexpr int kMaxBillingType = 255;  // billing types are one byte in the account

// The constant false lets a checker print its reason and fail in one return statement.
// BuildReportOptions returns an optional, so it drops the result and returns nullopt itself.
bool Refuse(const std::string& why) {
    std::fprintf(stderr, "daybrook-report: %s\n", why.c_str());
    return false;
}

// An empty argument is no bound, as an emptied field of the dialog.
bool CopyProvider(const std::string& text, const char* option, char (&bound)[kProviderBoundSize]) {
    // kAllProviders is exempt from the length limit because "<ALL>" itself has five characters. An
    // empty text passes too, since its size is 0.
    if (text != kAllProviders && text.size() > kMaxProviderIdLength) {
        return Refuse(std::string(option) + " must be a provider ID of 1 to 4 characters or " +
                      kAllProviders);
    }
    TakeProviderBound(text, bound);
    return true;
}

// Checks one bound by itself: 0 and 255 pass, -1 and 256 are refused.
bool CheckBilling(int value, const char* option) {
    if (value < 0 || value > kMaxBillingType) {
        return Refuse(std::string(option) + " must be a billing type from 0 (all) to 255");
    }
    return true;
}

bool DefaultOutputPath(char (&path)[kOutputPathSize]) {
    char folder[260] = {};
    // The limit of 259 leaves the last byte of the zeroed buffer as terminator. The file name is
    // appended with no separator between, so the folder has to end in one.
    QLM_GetExportPath(folder, 259);
    const std::string full = std::string(folder) + kDefaultReportFileName;
    // A path of exactly sizeof path characters is refused too, because the terminator needs a
    // byte.
    if (full.size() >= sizeof path) {
        return Refuse("the export folder's path is too long for the report file");
    }
    // std::string::copy writes no terminator; the cleared array supplies it.
    std::memset(path, 0, sizeof path);
    full.copy(path, sizeof path - 1);
    return true;
}

}  // namespace

std::optional<DateNum> ParseBatchDate(const std::string& text) {
    // Both patterns are built once, on the first call. regex_match needs the whole text to fit, so
    // 03/09/2024 and 2024-03-09 name the same day, while 3/9/2024 or a trailing blank is turned
    // away.
    static const std::regex us(R"((\d{2})/(\d{2})/(\d{4}))");
    static const std::regex iso(R"((\d{4})-(\d{2})-(\d{2}))");
    std::smatch m;
    int year = 0;
    int month = 0;
    int day = 0;
    if (std::regex_match(text, m, us)) {
        month = std::stoi(m[1]);
        day = std::stoi(m[2]);
        year = std::stoi(m[3]);
    } else if (std::regex_match(text, m, iso)) {
        year = std::stoi(m[1]);
        month = std::stoi(m[2]);
        day = std::stoi(m[3]);
    } else {
        return std::nullopt;
    }
    // The patterns check digits only, so 02/30/2024 gets this far; a result of 0 is taken as no
    // such day. Four digits give at most 9999, which fits in int16_t.
    const DateNum date = QLM_DateIn(static_cast<int16_t>(year), static_cast<int16_t>(month),
                                    static_cast<int16_t>(day));
    if (date == 0) {
        return std::nullopt;
    }
    return date;
}

// The kind is the position in the list plus one, so "special" at index 2 gives 3. The order of the
// names is therefore part of the result, and the comparison is case-sensitive.
std::optional<int32_t> RecordKindOf(const std::string& name) {
    static const char* const kinds[] = {"all", "no-special", "special", "initial", "ledger"};
    for (int32_t i = 0; i < 5; ++i) {
        if (name == kinds[i]) {
            return i + 1;
        }
    }
    return std::nullopt;
}

std::optional<ReportOptions> BuildReportOptions(const BatchArguments& a) {
    // Starts from the defaults and overwrites field by field. The first failed check ends the
    // build, so the user gets one reason at a time.
    ReportOptions options = DefaultReportOptions();
    if (a.by != "entry" && a.by != "procedure") {
        Refuse("--by must be entry or procedure");
        return std::nullopt;
    }
    options.dateKind = a.by == "procedure" ? 2 : 1;
    const auto from = ParseBatchDate(a.fromDate);
    const auto to = ParseBatchDate(a.toDate);
    if (!from || !to) {
        Refuse("dates are MM/DD/YYYY or YYYY-MM-DD and name a real day");
        return std::nullopt;
    }
    options.fromDate = *from;
    options.toDate = *to;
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
    // Kind 5 is ledger, the last name in RecordKindOf's list.
    if (a.insurance && options.recordKind != 5) {
        Refuse("--insurance goes only with --kind ledger");
        return std::nullopt;
    }
    options.includeInsurance = a.insurance ? 1 : 0;
    // Runs once the dates, providers, billing types and kind are all set, since it judges them
    // together. The output path is filled in only afterwards.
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
        // Copies the characters alone; the terminator behind them has to be there already from
        // DefaultReportOptions.
        a.out.copy(options.outputPath, sizeof options.outputPath - 1);
    }
    return options;
}
