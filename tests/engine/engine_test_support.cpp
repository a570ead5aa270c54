// Temporary folders, dictionary-driven records and the helper process of the engine's tests.
#include "engine_test_support.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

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

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qlmdb-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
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

Helper::Helper(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    const char* bin = std::getenv("DAYBROOK_BIN");
    const std::string program = std::string(bin != nullptr ? bin : ".") + "/engine_test_helper";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        envp.push_back(*e);
    }
    for (const std::string& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
    // The first line, or whatever came before the child ended; 20 s at most.
    pollfd p{out[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
        line_ += c;
    }
    close(out[0]);
}

Helper::~Helper() {
    if (pid_ > 0) {
        Kill();
    }
}

void Helper::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait();
    }
}

int Helper::Wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) {
        return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace enginetest
