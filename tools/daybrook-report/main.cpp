// daybrook-report: the report without dialogs, for scheduled exports and machines without a
// display. It signs on, checks the database as the program does, and runs the same report.
#include <CLI/CLI.hpp>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <memory>
#include <string>

#include "batch_options.h"
#include "db/sessions.h"
#include "db/table_desc.h"
#include "db/tables.h"
#include "desktop.h"
#include "relative_range.h"
#include "report/exclusive_use.h"
#include "report/progress.h"
#include "report/report_jobs.h"
#include "report/run_report.h"
#include "sign_on.h"
#include "terminal_progress.h"

namespace {

// Runs the procedure log report from the command line and turns its outcome into an exit status.
// main parses the arguments, has them checked into ReportOptions, starts the report jobs and hands
// both to RunBatch. RunBatch opens the database, signs the user on, claims the database and writes
// the report, and the first step that fails ends the run with its own status. The jobs must start
// before the database is opened, so main creates them and RunBatch only borrows them. The values
// here are what a calling script sees, and no path returns 1.
enum ExitStatus {
    kWritten = 0,
    kBadOptions = 2,
    kSignOnRefused = 3,
    kNoDatabase = 4,
    kRunFailed = 5,
    kRecordsUnread = 6
};

// The help text spells out the ExitStatus values by hand, so a change to the enum has to be made
// here too.
constexpr const char* kDescription =
    "Writes the procedure log report of the practice without dialogs.\n"
    "The password of --user is read without echo from the terminal, or as the first line of\n"
    "standard input; the user needs the right to run the suite's utilities (171).\n\n"
    "Exit status: 0 report written; 2 bad options; 3 sign-on refused; 4 database not found,\n"
    "another module of the suite active, the profile refused, or a damaged page of the\n"
    "database met; 5 the run failed (a table, the file, a write, or the database stopped the\n"
    "walk); 6 written, but some records could not be read.";

// Jobs of a run without --jobs: the machine's cores, up to a number whose memory (each job
// keeps its own read cache) stays modest on a workstation.
constexpr int kMostDefaultJobs = 8;
// The value of --jobs that asks for one job per usable core without the kMostDefaultJobs cap.
// Leaving the option out keeps the cap.
constexpr int kOnePerCore = 0;

// The cores this process may run on.
int UsableCores() {
    cpu_set_t cores;
    // The affinity mask, not the number of cores installed, is what counts: a process pinned to 2
    // cores of 16 gets 2. If the mask cannot be read, the run goes on with a single job.
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&cores));
}

// CLI11 keeps references to these variables and fills them during parse, so they must outlive the
// app's parsing. The defaults shown in the help are the values the variables hold at this point.
void AddOptions(CLI::App& app, BatchArguments& a, std::string& user, int& jobs) {
    app.add_option("--user", user, "User name to sign on with")->required();
    CLI::Option* from = app.add_option("--from", a.fromDate,
                                       "First day, as the options dialog takes it, or YYYY-MM-DD");
    CLI::Option* to =
        app.add_option("--to", a.toDate, "Last day, as the options dialog takes it, or YYYY-MM-DD");
    // The two excludes make the parser refuse --range together with --from or --to, so later code
    // never has to choose between them.
    app.add_option("--range", a.range,
                   std::string("In place of --from and --to, days counted from today: ") +
                       kRelativeRangeNames + " (weeks begin on Sunday)")
        ->excludes(from)
        ->excludes(to);
    app.add_option("--by", a.by, "Which date the range selects: entry or procedure")
        ->capture_default_str();
    app.add_option("--from-provider", a.fromProvider, "First provider ID, or <ALL>")
        ->capture_default_str();
    app.add_option("--to-provider", a.toProvider, "Last provider ID, or <ALL>")
        ->capture_default_str();
    app.add_option("--from-billing", a.fromBilling, "First billing type; 0 = all")
        ->capture_default_str();
    app.add_option("--to-billing", a.toBilling, "Last billing type; 0 = all")
        ->capture_default_str();
    app.add_option("--kind", a.kind,
                   "Records to include: all, no-special (all but special adjustments and "
                   "initial balances), special, initial, ledger")
        ->capture_default_str();
    app.add_flag("--insurance", a.insurance, "Add the insurance columns (only with --kind ledger)");
    app.add_option("--out", a.out,
                   std::string("Report file (at most 287 characters); a name ending in .xlsx "
                               "gives a workbook; default: the export folder's ") +
                       kDefaultReportFileName);
    // The check refuses a negative number, which leaves main's initial -1 free to mean that the
    // option was not given.
    app.add_option("--jobs", jobs,
                   "Processes that read the days side by side, each with its own database "
                   "session; 0 = one per core. Default: one per core, at most " +
                       std::to_string(kMostDefaultJobs))
        ->check(CLI::NonNegativeNumber);
}

// Outside text as the terminal may show it; the line breaks of the tool's own messages stay.
std::string Printable(const std::string& text) {
    std::string shown;
    std::size_t from = 0;
    // The text is escaped line by line so that its line breaks survive. With "a\n" the first pass
    // adds "a" and the break, the second an empty rest at from == size, and then from passes the
    // size and the loop ends.
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        // Room for four characters per input byte and one more, so 41 for a line of 10 bytes; the
        // string is then cut to the length the call returns.
        std::string escaped(4 * line.size() + 1, '\0');
        escaped.resize(static_cast<std::size_t>(QLM_PrintableText(
            line.c_str(), escaped.data(), static_cast<int32_t>(escaped.size()))));
        shown += escaped + (end < text.size() ? "\n" : "");
        from = end + 1;
    }
    return shown;
}

int RunBatch(const ReportOptions& options, const std::string& user, ReportJobs* jobs) {
    if (InitDatabase() != 1) {
        return kNoDatabase;
    }
    if (!SignOnBatchUser(user)) {
        // The session is already open here, so a refused sign-on has to close it before leaving.
        DbEndSession();
        return kSignOnRefused;
    }
    if (!ClaimDatabaseForReport(nullptr)) {
        return kNoDatabase;
    }
    TerminalProgress progress(options.fromDate, options.toDate);
    // The sink is a plain pointer to a local object, so it must be cleared again before this
    // function returns.
    SetProgressSink(&progress);
    const ReportOutcome outcome = WriteReport(nullptr, options, jobs);
    // Ends the bar's line first, so that whatever is printed next starts on a line of its own.
    progress.Finish();
    SetProgressSink(nullptr);
    // Comes before the outcome is looked at, so that a failed run ends its session as well.
    EndReportSession();
    if (outcome.result != 1) {
        return kRunFailed;
    }
    // The counters are read from the shared progress state once the run is over. The path came
    // from the command line or a default and is escaped before it reaches the terminal.
    std::printf("Days read %ld, records read %ld, rows written %ld: %s\n",
                static_cast<long>(g_progressState.daysRead),
                static_cast<long>(g_progressState.recordsRead),
                static_cast<long>(g_progressState.recordsWritten),
                Printable(options.outputPath).c_str());
    if (outcome.rowsWithMissingRecords > 0) {
        // Blank cells as the data is stored, not a failed run: worth a word, not a status.
        std::printf("Rows that refer to records the database does not hold: %ld (their cells "
                    "are blank)\n",
                    static_cast<long>(outcome.rowsWithMissingRecords));
    }
    if (outcome.unreadRecords > 0) {
        // The console presenter answered the busy prompts with Cancel: say what that cost.
        std::printf("Records not read in full: %ld (their rows are missing or incomplete)\n",
                    static_cast<long>(outcome.unreadRecords));
        // The report file exists at this point; the separate status lets a script tell an
        // incomplete report from a full one.
        return kRecordsUnread;
    }
    return kWritten;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{kDescription, "daybrook-report"};
    BatchArguments arguments;
    std::string user;
    int jobs = -1;
    AddOptions(app, arguments, user, jobs);
    app.set_version_flag("--version", std::string("daybrook-report ") + DAYBROOK_VERSION);
    // CLI11 also leaves parse by an exception for --help and --version, so the handler serves both
    // those and real errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // The parser's messages quote the arguments as given: nothing of them steers the
        // terminal.
        std::ostringstream said;
        // Help and version text go straight to standard output, while error text is collected in
        // said to be escaped first.
        const int status = app.exit(error, std::cout, said);
        std::fputs(Printable(said.str()).c_str(), stderr);
        return error.get_exit_code() == 0 ? status : kBadOptions;  // --help and --version: 0
    }
    // Counts whether the options were given, not what they hold: an empty --from passes here and
    // is left to BuildReportOptions. One date without the other is refused.
    if (app.count("--range") == 0 && (app.count("--from") == 0 || app.count("--to") == 0)) {
        std::fprintf(stderr, "daybrook-report: the days are --from and --to, or --range\n");
        return kBadOptions;
    }
    const auto options = BuildReportOptions(arguments);
    if (!options) {
        return kBadOptions;
    }
    // On 16 usable cores, no --jobs gives 8, --jobs 0 gives 16, and --jobs 20 gives 20, since an
    // explicit number is taken as it is.
    const int jobCount = jobs == kOnePerCore ? UsableCores()
                         : jobs < 0          ? std::min(UsableCores(), kMostDefaultJobs)
                                             : jobs;
    // Forked before this process opens the database or reads the password.
    const std::unique_ptr<ReportJobs> reportJobs = ReportJobs::Start(jobCount, *options);
    return RunBatch(*options, user, reportJobs.get());
}
