// The guard of the database map: a read that faults inside the map ends the process with the
// damage message and status 4; a fault anywhere else still ends it as a crash.
#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>

#include "engine_fixture.h"
#include "qlmdb/writer.h"

namespace {

namespace fs = std::filesystem;
using daybrook::testing::engine::LmdbEngineTest;
using daybrook::testing::engine::Patient;

constexpr int16_t kPatientTable = 19;

// How a fault that is not the database's ends the process: by its signal, or, under
// AddressSanitizer, by the sanitizer's report and status 1.
bool EndedAsACrash(int status) {
#if defined(__SANITIZE_ADDRESS__)
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
#else
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGBUS);
#endif
}

class DamageGuardTest : public LmdbEngineTest {
  protected:
    void SetUp() override {
        LmdbEngineTest::SetUp();
        for (int32_t id = 1; id <= 200; ++id) {
            Add(Patient(id, "Filler"), kPatientTable);
        }
        // A copy of its own: the child cuts it short, and the fixture's stays whole.
        fs::create_directories(copy_);
        fs::copy_file(fs::path(dir.db()) / "data.mdb", copy_ / "data.mdb");
    }
    // Walks the copy's patients and, at the first, cuts the file short under the map and
    // reads that record again: its page is no longer in the file.
    void ReadPastTheCutEnd() const {
        qlmdb::Writer writer(copy_);
        writer.ForEach(kPatientTable, [this](qlmdb::RecordBytes record) {
            fs::resize_file(copy_ / "data.mdb", 0);
            volatile std::byte first = record[0];
            (void)first;
        });
    }
    // Faults at an address no map holds, from the program's own code.
    // (The address is read from a volatile, so the compiler neither warns of it nor drops it.)
    static void FaultElsewhere() {
        const volatile uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(address) = 1;
    }

    fs::path copy_ = dir.path() / "copy";
};

TEST_F(DamageGuardTest, AFaultInsideTheMapEndsTheProcessWithTheMessageAndStatusFour) {
    EXPECT_EXIT(ReadPastTheCutEnd(), ::testing::ExitedWithCode(4),
                "^The practice database is damaged \\(SIGBUS reading .*/copy/data.mdb\\); "
                "'daybrook-db check .*/copy' says where.\n$");
}

TEST_F(DamageGuardTest, AFaultElsewhereIsLeftToThePreviousHandler) {
    const qlmdb::Writer writer(copy_);  // the copy's map is guarded meanwhile
    EXPECT_EXIT(FaultElsewhere(), EndedAsACrash, "");
    EXPECT_EXIT(::raise(SIGSEGV), EndedAsACrash, "");  // sent, not raised by a read
    EXPECT_EXIT(::raise(SIGBUS), EndedAsACrash, "");
}

}  // namespace
