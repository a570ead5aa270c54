// generate: fills an empty database with a synthetic practice, the same for the same seed.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>

#include "commands.h"
#include "database_to_fill.h"
#include "field_text.h"
#include "practice_log.h"
#include "practice_model.h"
#include "practice_records.h"
#include "progress_bar.h"
#include "qlm32.h"
#include "qlmdb/dictionary.h"
#include "qlmdb/writer.h"
#include "record_adder.h"

namespace dbtool {
namespace {

// Turns the command's options into a synthetic practice and writes it to a database that must hold
// no records. Generate first validates the start day and the range, then builds the model and a
// log generator over it, and AddPractice feeds both through one RecordAdder. The order matters:
// the emptiness check precedes the first record, the commit follows the last, and the target is
// finished only after the writer is gone. An exception at an earlier step skips the later ones.
struct GenerateArguments {
    std::string folder;
    std::uint64_t seed = 1;
    std::int64_t logRecords = 1000;
    std::int32_t days = 30;
    // Zero here and in codes stands for a number that was not given. By the help text, 1000 log
    // records then mean 50 patients and 20 codes.
    std::int32_t patients = 0;
    std::int32_t codes = 0;
    std::string start = "2015-01-01";
};

DateNum ParseStart(const std::string& text) {
    // The dictionary's date conversion, applied to a field-sized scratch record.
    constexpr qlmdb::Field kDay{"start", 0, 4, qlmdb::FieldType::Date, 0};
    std::byte scratch[4]{};
    // Empty text is refused even if the conversion gives no reason against it, since the log needs
    // a first day.
    if (auto reason = FieldFromText(kDay, text, scratch); reason || text.empty()) {
        throw CommandError("--start: " + (reason ? *reason : std::string("a date is required")));
    }
    return static_cast<DateNum>(ReadFieldInt(kDay, scratch));
}

// Stops at the first table that holds records and names it with its count, so existing data is
// never mixed with generated records.
void RequireEmpty(const qlmdb::Writer& writer) {
    for (const qlmdb::Table& table : qlmdb::Tables()) {
        if (const std::uint64_t count = writer.Count(table.number); count != 0) {
            throw CommandError("generate needs an empty database; table " +
                               std::string(table.name) + " has " + std::to_string(count) +
                               " records");
        }
    }
}

void Generate(const GenerateArguments& args) {
    PracticeOptions options;
    options.seed = args.seed;
    options.logRecords = args.logRecords;
    options.days = args.days;
    options.patients = args.patients;
    options.codes = args.codes;
    options.firstDay = ParseStart(args.start);
    // The last day is firstDay + days - 1. From 9999-12-31 the left side is 0, so 1 day passes and
    // 2 days are refused.
    if (QLM_DateIn(9999, 12, 31) - options.firstDay < options.days - 1) {
        throw CommandError("--days: the range runs past the year 9999");
    }
    const auto started = std::chrono::steady_clock::now();
    DatabaseToFill target(args.folder);
    const PracticeModel model = BuildPractice(options);
    LogGenerator log(model, options);
    {
        // The block closes the adder, the progress bar and the writer, in that order, before
        // Finish.
        qlmdb::Writer writer(target.path(), qlmdb::Writer::Empty::ToFill);
        RequireEmpty(writer);
        ProgressBar bar("log records", options.logRecords);  // ends its line before the summary
        // The cast comes before the doubling, so the largest count the option allows, 2147483647,
        // gives 4294967294 without overflow.
        RecordAdder adder(writer, target.created(),
                          static_cast<std::uint64_t>(options.logRecords) * 2);
        AddPractice(adder, model, log, [&](std::int64_t done) { bar.Update(done); });
        adder.Commit();
    }
    target.Finish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "Generated %lld log records over %d days, %zu patients, %zu guarantors, %zu codes "
        "in %.1f s\n",
        static_cast<long long>(log.produced()), options.days, model.patients.size(),
        model.accounts.size(), model.codes.size(), seconds);
}

}  // namespace

void AddGenerateCommand(CLI::App& app) {
    static GenerateArguments args;
    CLI::App* generate = app.add_subcommand(
        "generate",
        "Fill an empty (or new) database with a synthetic practice: families, providers, staff, "
        "codes, definitions, insurance and a procedure log; the same seed gives the same data");
    generate->add_option("DIR", args.folder, "Database folder (created when missing)")->required();
    generate->add_option("--seed", args.seed, "Seed of the random numbers")->capture_default_str();
    generate->add_option("--log-records", args.logRecords, "Procedure log entries")
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{INT32_MAX}))
        ->capture_default_str();
    generate->add_option("--days", args.days, "Days of entries")
        ->check(CLI::Range(1, 3'000'000))
        ->capture_default_str();
    // The range applies to a value that is given, so the default 0 gets past it. That 0 is not
    // shown as the default in the help, because it is a mark and not a count; the same holds for
    // --codes.
    generate
        ->add_option("--patients", args.patients,
                     "Patients (default: one per 20 log entries, at least 10)")
        ->check(CLI::Range(1, 10'000'000));
    generate
        ->add_option("--codes", args.codes,
                     "Procedure codes (default: one per 50 log entries, 20 to 2000)")
        ->check(CLI::Range(1, 1'000'000));
    // Has no check here: ParseStart refuses a bad date when the callback runs, before the database
    // is opened.
    generate->add_option("--start", args.start, "First entry day, YYYY-MM-DD")
        ->capture_default_str();
    generate->callback([] { Generate(args); });
}

}  // namespace dbtool
