// The records the key tests need and the helper process of the engine's tests.
#include "engine_test_support.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/pg_server.h"

namespace daybrook::testing::engine {

// folder_ is declared before db_ and so is built first, which lets the initializer of db_ use it.
// The folder is made for the server backend too, since path() has to work there.
PracticeLocation::PracticeLocation(Backend backend)
    : backend_(backend),
      db_(backend == Backend::Server ? daybrook::testing::NewServerDatabase() : folder_ / "data") {}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Server ? "Server" : "Lmdb";
}

Record LogEntry(int32_t entryId, int32_t entryDate, int32_t procDate) {
    Record r(52);
    r.Set("entryId", entryId).Set("entryDate", entryDate).Set("procDate", procDate);
    return r;
}

Record Patient(int32_t id, std::string_view lastName) {
    Record r(19);
    r.Set("patientId", id).Set("lastName", lastName);
    return r;
}

Record FilledPatient(int32_t id, std::string_view lastName) {
    Record r = Patient(id, lastName);
    const qlmdb::Field& last = r.table().fields.back();
    for (size_t i = last.offset + last.size; i < r.table().recordLength; ++i) {
        // The remainder is 0 to 254, so the byte is 1 to 255 and never zero. With id 1, byte 254
        // gives 255 % 255 = 0 and is stored as 1.
        r.data()[i] = static_cast<std::byte>(1 + (static_cast<size_t>(id) + i) % 255);
    }
    return r;
}

namespace {

std::vector<std::string> HelperCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv{daybrook::testing::BinaryPath("engine_test_helper")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

// process_ is declared before line_, so the child is running before its first line is read. Once
// the constructor returns with "ready", the child already has its hold or lock.
Helper::Helper(const std::vector<std::string>& args, const std::vector<std::string>& environment)
    : process_(HelperCommand(args), environment), line_(process_.ReadLine(20000)) {}

void Helper::Kill() {
    // A child that has already ended gets no signal.
    if (process_.running()) {
        process_.Stop(SIGKILL);
    }
}

int Helper::Wait() {
    return process_.Wait();
}

}  // namespace daybrook::testing::engine
