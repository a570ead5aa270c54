// Helpers of the engine's tests: temporary database folders, records built field by field
// through the dictionary, and a helper process of the tests to hold, lock and write.
#ifndef DAYBROOK_TESTS_ENGINE_SUPPORT_H
#define DAYBROOK_TESTS_ENGINE_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "qlmdb/dictionary.h"
#include "qlmdb/error.h"
#include "qlmdb/writer.h"
#include "tests/support/child_process.h"
#include "tests/support/record_builder.h"
#include "tests/support/test_files.h"

namespace daybrook::testing::engine {

// A fresh folder under the temporary directory, removed with everything in it at the end;
// db() is the database folder inside it.
class DatabaseFolder {
  public:
    std::filesystem::path path() const { return folder_.path(); }
    std::string db() const { return folder_ / "data"; }

  private:
    daybrook::testing::TempFolder folder_;
};

enum class Backend { Lmdb, Server };

// Where a test's practice lives: path() is a fresh temporary folder (removed at the end);
// db() is the folder "data" inside it for LMDB, or a new database on the test run's server.
class PracticeLocation {
  public:
    explicit PracticeLocation(Backend backend);
    std::filesystem::path path() const { return folder_.path(); }
    const std::string& db() const { return db_; }
    Backend backend() const { return backend_; }

  private:
    daybrook::testing::TempFolder folder_;
    Backend backend_;
    std::string db_;
};

// The name of a backend in test names ("Lmdb", "Server").
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// The records these tests write and the buffers they read into, filled and read by field
// name.
using Record = RecordBuilder;

// A procedure-log record with the fields the key tests need.
Record LogEntry(int32_t entryId, int32_t entryDate, int32_t procDate);
Record Patient(int32_t id, std::string_view lastName);
// A patient whose bytes past its named fields are none of them zero (a pattern of its id):
// its stored copy is as long as the record, for tests that need records to fill the map.
Record FilledPatient(int32_t id, std::string_view lastName);
// "P<id>", the last name the tests give patient id (built by appending: GCC 12 warns falsely
// of "P" + std::to_string(id) in Release).
inline std::string PatientName(int32_t id) {
    std::string name = "P";
    return name.append(std::to_string(id));
}

// The kind of the qlmdb::Error that `f` throws; a failure when it throws none.
template <class F>
qlmdb::ErrorKind KindOf(F f) {
    try {
        f();
    } catch (const qlmdb::Error& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no error";
    return qlmdb::ErrorKind::Storage;
}

// The helper process of these tests (engine_test_helper in DAYBROOK_BIN), started with
// `args`; its first output line is read (the child says "ready", "done" or an error).
class Helper {
  public:
    // Entries of environment replace the test's variables of the same name.
    explicit Helper(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {});
    // The child is killed when still running.
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    const std::string& firstLine() const { return line_; }
    // Kills the child with SIGKILL and waits for it.
    void Kill();
    // Waits for the child to end; returns its exit status (-1 when killed).
    int Wait();

  private:
    daybrook::testing::BackgroundProcess process_;
    std::string line_;
};

// Sets an environment variable of this process while it lives (an engine setting read when
// a session starts).
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
};

}  // namespace daybrook::testing::engine

#endif
