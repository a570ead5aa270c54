// Temporary folders, dictionary-driven records and the helper process of the engine's tests.
#include "engine_test_support.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/pg_server.h"

namespace enginetest {
namespace {

const qlmdb::Field& FieldOf(const qlmdb::Table& table, std::string_view name) {
    const qlmdb::Field* f = qlmdb::FindField(table, name);
    if (f == nullptr) {
        throw std::invalid_argument("no field " + std::string(name));
    }
    return *f;
}

}  // namespace

PracticeLocation::PracticeLocation(Backend backend)
    : backend_(backend),
      db_(backend == Backend::Server ? daybrook::testing::NewServerDatabase() : folder_ / "data") {}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Server ? "Server" : "Lmdb";
}

bool Eventually(const std::function<bool()>& done, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

Record::Record(int16_t tableNo)
    : table_(qlmdb::TableByNumber(tableNo)), data_(table_->recordLength) {}

Record& Record::Int(std::string_view field, int64_t value) {
    const qlmdb::Field& f = FieldOf(*table_, field);
    for (size_t i = 0; i < f.size; ++i) {
        data_[f.offset + i] = static_cast<std::byte>(static_cast<uint64_t>(value) >> (8 * i));
    }
    return *this;
}

Record& Record::Text(std::string_view field, std::string_view text) {
    const qlmdb::Field& f = FieldOf(*table_, field);
    std::memset(data_.data() + f.offset, 0, f.size);
    std::memcpy(data_.data() + f.offset, text.data(), std::min<size_t>(text.size(), f.size));
    return *this;
}

int64_t Record::IntOf(const qlmdb::Table& table, const void* record, std::string_view field) {
    const qlmdb::Field& f = FieldOf(table, field);
    const auto* p = static_cast<const uint8_t*>(record) + f.offset;
    uint64_t v = 0;
    for (size_t i = 0; i < f.size; ++i) {
        v |= uint64_t{p[i]} << (8 * i);
    }
    const bool isSigned = f.type != qlmdb::FieldType::UInt8 && f.type != qlmdb::FieldType::Char;
    if (isSigned && f.size < 8 && (v >> (8 * f.size - 1)) != 0) {
        v |= ~uint64_t{0} << (8 * f.size);
    }
    return static_cast<int64_t>(v);
}

int64_t Record::GetInt(std::string_view field) const {
    return IntOf(*table_, data_.data(), field);
}

std::string Record::GetText(std::string_view field) const {
    const qlmdb::Field& f = FieldOf(*table_, field);
    const char* p = reinterpret_cast<const char*>(data_.data()) + f.offset;
    return std::string(p, strnlen(p, f.size));
}

Record LogEntry(int32_t entryId, int32_t entryDate, int32_t procDate) {
    Record r(52);
    r.Int("entryId", entryId).Int("entryDate", entryDate).Int("procDate", procDate);
    return r;
}

Record Patient(int32_t id, std::string_view lastName) {
    Record r(19);
    r.Int("patientId", id).Text("lastName", lastName);
    return r;
}

namespace {

std::vector<std::string> HelperCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv{daybrook::testing::BinaryPath("engine_test_helper")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

Helper::Helper(const std::vector<std::string>& args, const std::vector<std::string>& environment)
    : process_(HelperCommand(args), environment), line_(process_.ReadLine(20000)) {}

void Helper::Kill() {
    if (process_.running()) {
        process_.Stop(SIGKILL);
    }
}

int Helper::Wait() {
    return process_.Wait();
}

}  // namespace enginetest
