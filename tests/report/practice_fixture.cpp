// The practice fixture of the report's tests.
#include "practice_fixture.h"

#include <sodium.h>

#include <cstring>

#include "db/db_layer.h"
#include "db/sessions.h"
#include "qlmdb/faults.h"
#include "report/progress.h"
#include "report/run_report.h"
#include "tests/support/child_process.h"

namespace daybrook::testing::report {

// The table is built on the first call and then shared, so callers get a reference that stays
// valid for the whole run. Each choose function sets only the fields that differ and resets
// nothing: give every case freshly made options, or the "DR" to "DR1" range of one case would
// still narrow the next.
const std::vector<ExpectedFileCase>& ExpectedFileCases() {
    static const std::vector<ExpectedFileCase> cases = {
        {"all_by_entry_date.txt", [](ReportOptions&) {}},
        {"ledger_with_insurance.txt",
         [](ReportOptions& o) {
             o.recordKind = RecordKind::LedgerTransactions;
             o.includeInsurance = 1;
         }},
        {"billing_from_3_all_but_special.txt",
         [](ReportOptions& o) {
             o.recordKind = RecordKind::AllButSpecial;
             o.fromBillingType = 3;
         }},
        {"providers_dr_to_dr1.txt",
         [](ReportOptions& o) {
             std::strcpy(o.fromProvider, "DR");
             std::strcpy(o.toProvider, "DR1");
         }},
        {"dr2_by_procedure_date.txt",
         [](ReportOptions& o) {
             // The range is wider than the default at both ends and crosses 29 February, as 2024
             // is a leap year.
             o.dateKind = DateKind::Procedure;
             o.fromDate = QLM_DateIn(2024, 2, 28);
             o.toDate = QLM_DateIn(2024, 3, 10);
             std::strcpy(o.fromProvider, "DR2");
             std::strcpy(o.toProvider, "DR2");
         }},
        {"empty_range.txt",
         [](ReportOptions& o) {
             o.fromDate = QLM_DateIn(2024, 5, 1);
             o.toDate = QLM_DateIn(2024, 5, 3);
         }},
        {"initial_balances_one_day.txt",
         [](ReportOptions& o) {
             o.recordKind = RecordKind::InitialBalances;
             o.fromDate = o.toDate = QLM_DateIn(2024, 3, 3);
         }},
        {"special_adjustments.txt",
         [](ReportOptions& o) { o.recordKind = RecordKind::SpecialAdjustments; }},
    };
    return cases;
}

std::string WorkbookDifferences(const std::string& workbook, const std::string& report,
                                const std::vector<std::string>& extra) {
    // The script's exit status alone decides. On failure the status is appended to its output, so
    // a script that fails without printing still gives a non-empty text such as "(status 1)" and
    // cannot pass for agreement.
    std::vector<std::string> argv{SourceFolder() + "/tests/report/compare_workbook.py", workbook,
                                  report};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const ProcessResult result = RunProcess(argv);
    return result.status == 0
               ? ""
               : result.out + result.err + "(status " + std::to_string(result.status) + ")";
}

bool AllTablesClosed() {
    // A handle of 0 means closed. The session is not looked at here; the fault sweep checks it
    // separately.
    for (XRB_FILE handle : dbLayer.fileHandles) {
        if (handle != 0) {
            return false;
        }
    }
    return true;
}

void PracticeTest::SetUp() {
    // Asked once and kept, because an override may create a new database at each call; the profile
    // and the loader must name the same one. The profile is written and the practice loaded before
    // InitDatabase opens it.
    const std::string place = PracticePlace();
    home_.WriteProfile(place.empty() ? "" : "[GENERAL]\nDataPath=" + place + "\n");
    const ProcessResult load = RunProcess({BinaryPath("daybrook-db"), "load",
                                           place.empty() ? home_.path() + "/data" : place,
                                           SourceFolder() + "/tests/fixtures/practice"});
    ASSERT_EQ(load.status, 0) << load.err;
    ASSERT_EQ(InitDatabase(), 1);
    char exportFolder[260] = {};
    QLM_GetExportPath(exportFolder, sizeof exportFolder);
    // The name is appended without a separator, so the export path has to bring its own trailing
    // slash.
    outputPath_ = std::string(exportFolder) + "tallyrun.txt";
}

void PracticeTest::TearDown() {
    // The session ends here, while home_ still exists: members are destroyed only after TearDown.
    // The sink, faults and options are globals that would otherwise reach the next test.
    DbEndSession();
    SetProgressSink(nullptr);
    qlmdb::faults::Reset();
    g_reportOptions = DefaultReportOptions();
}

ReportOptions PracticeTest::OptionsFor(int fromYear, int fromMonth, int fromDay, int toYear,
                                       int toMonth, int toDay) const {
    ReportOptions options = DefaultReportOptions();
    options.fromDate = QLM_DateIn(static_cast<int16_t>(fromYear), static_cast<int16_t>(fromMonth),
                                  static_cast<int16_t>(fromDay));
    options.toDate = QLM_DateIn(static_cast<int16_t>(toYear), static_cast<int16_t>(toMonth),
                                static_cast<int16_t>(toDay));
    std::strcpy(options.fromProvider, kAllProviders);
    std::strcpy(options.toProvider, kAllProviders);
    std::strncpy(options.outputPath, outputPath_.c_str(), sizeof options.outputPath - 1);
    return options;
}

std::string PracticeTest::Expected(const std::string& name) {
    return ReadFile(SourceFolder() + "/tests/fixtures/expected/" + name);
}

// Relies on the session begun in SetUp, and drops the outcome's counts of unread and missing
// records.
int32_t PracticeTest::Run(const ReportOptions& options) {
    return WriteReport(nullptr, options).result;
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Two digits for each of the 32 digest bytes and a terminator make 65; sodium_bin2hex needs
    // room for that terminator.
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace daybrook::testing::report
