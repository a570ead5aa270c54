// audit list/verify: the suite's audit trail of report runs, as a table of runs or as the
// stored lines, and the check of its chain.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "corvane/audit.h"

namespace dbtool {
namespace {

// Pairs the start and end events of report runs and prints the chosen runs, or verifies the trails
// and fails when one is broken. For list, the options fill a Filter, RunsOf applies it to start
// lines and builds Run records, and PrintTable or PrintStored writes them. The Run records only
// point into the vector of lines, so that vector must live until printing is done. For verify,
// PrintCheck reports on each trail and a CommandError follows if one is not intact. The options
// live in statics, which CLI11 fills before it runs the callbacks.
struct Filter {
    std::string from;  // YYYY-MM-DD, empty = no bound
    std::string to;
    std::string user;

    // Only the start line is tested, so a run belongs to the day it began: one that starts on
    // 2024-03-31 and ends the next day passes --to 2024-03-31. Both bounds are inclusive, and the
    // user must match exactly.
    bool Passes(const corvane::AuditLine& start) const {
        const std::string day = start.Field("time").substr(0, 10);
        // Dates written year first with fixed widths sort as text in calendar order, so plain
        // string comparison is enough.
        return (from.empty() || day >= from) && (to.empty() || day <= to) &&
               (user.empty() || start.Field("user") == user);
    }
};

// A run: its start line and, once it ended, its end line.
struct Run {
    const corvane::AuditLine* start = nullptr;
    const corvane::AuditLine* end = nullptr;
};

// The runs keep the order of their start lines. An end line is joined through its run field, which
// holds the seq of its start; one whose start was filtered out or has not come yet is dropped.
std::vector<Run> RunsOf(const std::vector<corvane::AuditLine>& lines, const Filter& filter) {
    std::vector<Run> runs;
    std::map<std::string, std::size_t> runBySeq;
    for (const corvane::AuditLine& line : lines) {
        const std::string event = line.Field("event");
        if (event == "start" && filter.Passes(line)) {
            // Holds an index, not a pointer, because push_back may move the runs. If a seq occurs
            // twice, a later end line goes to the latest start.
            runBySeq[line.Field("seq")] = runs.size();
            runs.push_back({&line, nullptr});
        } else if (event == "end") {
            const auto run = runBySeq.find(line.Field("run"));
            if (run != runBySeq.end()) {
                runs[run->second].end = &line;
            }
        }
    }
    return runs;
}

// A stored text as the terminal may show it: control characters as \xNN.
std::string Printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, count as
        // below 0x20, and turn UTF-8 names into escapes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Room for the backslash, the x, two hex digits and the closing null: a tab becomes
            // \x09.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

void PrintTable(const std::vector<Run>& runs) {
    static const std::vector<std::pair<const char*, const char*>> kStartColumns = {
        {"Run", "seq"},
        {"Time (UTC)", "time"},
        {"Workstation", "host"},
        {"User", "user"},
        {"Program", "program"},
        {"Range", "range"},
        {"Providers", "providers"},
        {"Billing Types", "billing"},
        {"Records", "kind"},
        {"Output", "output"}};
    static const std::vector<std::pair<const char*, const char*>> kEndColumns = {
        {"Outcome", "outcome"},
        {"Days", "days"},
        {"Read", "records"},
        {"Rows", "rows"},
        {"SHA-256", "sha256"}};
    std::vector<std::vector<std::string>> table(1);
    for (const auto& [heading, field] : kStartColumns) {
        table[0].push_back(heading);
    }
    for (const auto& [heading, field] : kEndColumns) {
        table[0].push_back(heading);
    }
    for (const Run& run : runs) {
        std::vector<std::string>& row = table.emplace_back();
        for (const auto& [heading, field] : kStartColumns) {
            row.push_back(Printable(run.start->Field(field)));
        }
        for (const auto& [heading, field] : kEndColumns) {
            if (run.end != nullptr) {
                row.push_back(Printable(run.end->Field(field)));
            } else {
                // Of the 15 columns 5 come from the end line, so the row has 10 cells when Outcome
                // is due: the note goes there and the other four stay blank, which keeps the row
                // as long as the heading.
                row.push_back(row.size() == table[0].size() - kEndColumns.size()
                                  ? "no end entry (interrupted)"
                                  : "");
            }
        }
    }
    std::vector<std::size_t> widths(table[0].size(), 0);
    for (const auto& row : table) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    for (const auto& row : table) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) {
                line += std::string(widths[i] - row[i].size() + 2, ' ');
            }
        }
        std::printf("%s\n", line.c_str());
    }
}

// An end line is printed right after its start, even where lines of other runs lie between them in
// the trail. The text goes out unescaped, unlike in the table.
void PrintStored(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        std::printf("%s\n", run.start->text.c_str());
        if (run.end != nullptr) {
            std::printf("%s\n", run.end->text.c_str());
        }
    }
}

// Prints what the check of one trail found; whether the trail is intact.
bool PrintCheck(const corvane::AuditChainCheck& check) {
    if (!check.intact) {
        const std::string where =
            check.brokenLine > 0 ? "line " + std::to_string(check.brokenLine) + ": " : "";
        std::fprintf(stderr, "Audit trail %s: %s%s\n", check.trail.c_str(), where.c_str(),
                     check.why.c_str());
        return false;
    }
    std::printf("Audit trail %s: %d lines, the chain is intact\n", check.trail.c_str(),
                check.lines);
    if (check.sealedLines > 0) {
        std::printf("Lines cut short by a crash, sealed: %d\n", check.sealedLines);
    }
    return true;
}

bool IsIsoDate(const std::string& text) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-' &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

}  // namespace

void AddAuditCommands(CLI::App& app) {
    static Filter filter;
    static bool json = false;

    CLI::App* audit = app.add_subcommand("audit", "Read and check the audit trail of report runs");
    audit->require_subcommand(1);

    const auto date = CLI::Validator(
        [](std::string& text) { return IsIsoDate(text) ? "" : "not a date YYYY-MM-DD: " + text; },
        "YYYY-MM-DD");
    CLI::App* list = audit->add_subcommand("list", "List the report runs, one per line");
    list->add_option("--from", filter.from, "Runs on or after this day (UTC)")->check(date);
    list->add_option("--to", filter.to, "Runs on or before this day (UTC)")->check(date);
    list->add_option("--user", filter.user, "Runs of this user only");
    list->add_flag("--json", json, "The stored lines of those runs, as they are");
    list->callback([] {
        const std::vector<corvane::AuditLine> lines = corvane::ReadAuditTrail();
        const std::vector<Run> runs = RunsOf(lines, filter);
        if (json) {
            PrintStored(runs);
        } else {
            PrintTable(runs);
        }
    });

    CLI::App* verify = audit->add_subcommand("verify", "Check that no line was changed or removed");
    verify->callback([] {
        // The server's trail is the practice's; the workstation's own file is checked too,
        // since it keeps what the server could not take.
        std::vector<corvane::AuditChainCheck> checks;
        // The server's check is optional: when there is no result, the verdict rests on the
        // workstation's file alone.
        if (auto server = corvane::VerifyServerAuditTrail()) {
            checks.push_back(std::move(*server));
        }
        checks.push_back(corvane::VerifyAuditFile());
        bool intact = true;
        for (const corvane::AuditChainCheck& check : checks) {
            // The &= does not short-circuit, so a later trail is still checked and printed after
            // an earlier one failed; the exception waits until the loop is done.
            intact &= PrintCheck(check);
        }
        if (!intact) {
            throw CommandError("the audit trail is not intact");
        }
    });
}

}  // namespace dbtool
