// hold and lock: stand-ins for the suite's other modules. Each takes its hold or record lock,
// says so on standard output, and keeps it until interrupted (SIGINT, SIGTERM, SIGHUP).
#include <CLI/CLI.hpp>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "field_text.h"
#include "message_text.h"
#include "qlmdb/dictionary.h"
#include "qlmdb/holds.h"
#include "table_csv.h"

namespace dbtool {
namespace {

// Blocks the interrupting signals, so that they are taken by WaitForInterrupt only.
sigset_t BlockInterrupts() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // A blocked signal stays pending instead of ending the process, so one that arrives between
    // this call and the wait is not lost: sigwait picks it up at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// Returns normally after the first signal of the set, so the callback runs to its end and its lock
// object is destroyed in the usual way. The signals must already be blocked, or their default
// action could end the process first.
void WaitForInterrupt(const sigset_t& signals) {
    int signal = 0;
    sigwait(&signals, &signal);
}

// The unique key of table whose fields are exactly those assigned, with its value.
struct KeyValue {
    // Points into the keys of the table given to ParseKeyValue, so it is good only as long as that
    // table.
    const qlmdb::Key* key = nullptr;
    std::vector<std::byte> bytes;
};

// Writes each value into a scratch record at its field's own offset, then looks for the unique key
// with the same set of field names and cuts its bytes out of that record. The user may therefore
// give the fields in any order.
KeyValue ParseKeyValue(const qlmdb::Table& table, const std::vector<std::string>& assignments) {
    std::vector<std::byte> record(table.recordLength);
    std::vector<std::string> names;
    for (const std::string& assignment : assignments) {
        const std::size_t equals = assignment.find('=');
        // Only the first equals sign splits, so a value may hold more of them. An empty name is
        // refused here, but an empty value goes on to FieldFromText, which stores 0 for a number.
        if (equals == std::string::npos || equals == 0) {
            throw InputError("expected KEYFIELD=VALUE, got " + QuotedValue(assignment));
        }
        const std::string name = assignment.substr(0, equals);
        const qlmdb::Field* field = qlmdb::FindField(table, name);
        if (field == nullptr) {
            throw InputError("no field " + ShownValue(name) + " in table " +
                             std::string(table.name));
        }
        if (auto reason = FieldFromText(*field, assignment.substr(equals + 1), record)) {
            throw InputError(ShownValue(name) + ": " + *reason);
        }
        names.push_back(name);
    }
    // Both name lists are sorted so that they compare as sets. A name given twice stays in twice,
    // and so does not match a key that has the field once.
    std::sort(names.begin(), names.end());
    for (const qlmdb::Key& key : table.keys) {
        std::vector<std::string> fields;
        for (const qlmdb::Segment& segment : key.segments) {
            fields.emplace_back(segment.field);
        }
        std::sort(fields.begin(), fields.end());
        if (key.unique && fields == names) {
            KeyValue value{&key, {}};
            for (const qlmdb::Segment& segment : key.segments) {
                // Segments are joined in the key's order, not the user's, with nothing between
                // them. A four-byte number 12 adds the bytes 0C 00 00 00.
                value.bytes.insert(value.bytes.end(), record.begin() + segment.offset,
                                   record.begin() + segment.offset + segment.size);
            }
            return value;
        }
    }
    // No key matched, so the message lists what would have: for unique keys (a, b) and (c) it
    // reads "a=VALUE b=VALUE; c=VALUE".
    std::string keys;
    for (const qlmdb::Key& key : table.keys) {
        if (!key.unique) {
            continue;
        }
        keys += keys.empty() ? "" : "; ";
        for (std::size_t i = 0; i < key.segments.size(); ++i) {
            keys += i == 0 ? "" : " ";
            keys.append(key.segments[i].field).append("=VALUE");
        }
    }
    throw InputError("those fields make no unique key of table " + std::string(table.name) +
                     " (give: " + keys + ")");
}

}  // namespace

void AddHoldCommands(CLI::App& app) {
    struct Arguments {
        std::string folder, table;
        std::vector<std::string> assignments;
    };
    // Static because the callbacks run during parsing, after this function has returned. Both
    // sub-commands share it.
    static Arguments args;

    CLI::App* hold = app.add_subcommand(
        "hold", "Hold the database exclusively, as a module of the suite does, until interrupted");
    hold->add_option("DIR", args.folder, "Database folder")->required();
    hold->callback([] {
        const sigset_t signals = BlockInterrupts();
        const qlmdb::DatabaseHold held(args.folder);
        std::printf("Holding %s exclusively until interrupted\n", args.folder.c_str());
        // Standard output to a pipe is buffered in full, so without the flush a waiting script
        // would not see the line while this process sleeps.
        std::fflush(stdout);
        WaitForInterrupt(signals);
    });

    CLI::App* lock = app.add_subcommand(
        "lock", "Lock one record, as a module of the suite does, until interrupted");
    lock->add_option("DIR", args.folder, "Database folder")->required();
    lock->add_option("TABLE", args.table, "Table name, e.g. Patient")->required();
    lock->add_option("KEYFIELD=VALUE", args.assignments,
                     "The record's unique key, one field each, e.g. patientId=12")
        ->required();
    lock->callback([] {
        const qlmdb::Table* table = qlmdb::TableByName(args.table);
        if (table == nullptr) {
            throw InputError("unknown table " + ShownValue(args.table));
        }
        // Parsed before anything is locked, so bad input ends the command without touching the
        // lock.
        const KeyValue value = ParseKeyValue(*table, args.assignments);
        const sigset_t signals = BlockInterrupts();
        const qlmdb::RecordLock locked(args.folder, value.key->number,
                                       qlmdb::RecordBytes(value.bytes.data(), value.bytes.size()));
        std::printf("Locked the record of key %d in %s until interrupted\n", value.key->number,
                    std::string(table->name).c_str());
        std::fflush(stdout);
        WaitForInterrupt(signals);
    });
}

}  // namespace dbtool
