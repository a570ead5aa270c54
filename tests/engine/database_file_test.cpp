// The database file before it is read: an empty, foreign or cut-short data.mdb is refused
// with its reason and left as it is; the map is sized from the file and grows for a writer
// that needs more; low limits of descriptors and address space give a reason, not a crash.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using daybrook::testing::engine::FilledPatient;
using daybrook::testing::engine::Helper;
using daybrook::testing::engine::LmdbEngineTest;
using daybrook::testing::engine::Patient;
using daybrook::testing::engine::Record;

std::string Reason() {
    char text[512];
    XRB_GetLastReasonText(text, sizeof text);
    return text;
}

// The bytes of this process's address space that map `file`.
uintmax_t MappedBytes(const fs::path& file) {
    const std::string name = fs::canonical(file).string();
    std::ifstream maps("/proc/self/maps");
    uintmax_t total = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.size() > name.size() &&
            line.compare(line.size() - name.size(), name.size(), name) == 0) {
            uintmax_t from = 0;
            uintmax_t to = 0;
            char dash = 0;
            std::istringstream(line) >> std::hex >> from >> dash >> to;
            total += to - from;
        }
    }
    return total;
}

// The number of descriptors this process has open.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n - 1;  // the iterator's own
}

// Runs `child` in a forked process and returns its exit status (-1 when a signal ended it).
template <typename F>
int InChild(F child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(child());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DatabaseFileTest : public LmdbEngineTest {
  protected:
    void SetUp() override {
        LmdbEngineTest::SetUp();
        for (int32_t id = 1; id <= 200; ++id) {
            Add(Patient(id, "Filler"), 19);
        }
    }
    // A folder of its own with a copy of the fixture's data.mdb, which a test may spoil: the
    // fixture's database stays open in this process, and a folder is opened once.
    fs::path Copy(const std::string& name) const {
        const fs::path folder = dir.path() / name;
        fs::create_directories(folder);
        fs::copy_file(fs::path(dir.db()) / "data.mdb", folder / "data.mdb");
        return folder;
    }
};

TEST_F(DatabaseFileTest, AnEmptyForeignOrCutShortFileIsRefusedWithItsReasonAndLeftAsItIs) {
    struct Case {
        const char* name;
        int16_t answer;
        const char* reason;                  // part of the engine's reason
        std::optional<std::string> content;  // replaces the copy's
        uintmax_t cutAt;                     // when not 0: the copy is cut to this length
    };
    const Case cases[] = {
        {"empty", XRB_INIT_FOREIGN, "data.mdb is empty", "", 0},
        {"foreign", XRB_INIT_FOREIGN, "no database file", std::string(20000, 'x'), 0},
        {"cut-short", XRB_INIT_FAILED, "is damaged: it ends at byte 12288", std::nullopt, 12288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Copy(c.name);
        const fs::path file = folder / "data.mdb";
        if (c.content) {
            std::ofstream(file, std::ios::trunc) << *c.content;
        }
        if (c.cutAt != 0) {
            fs::resize_file(file, c.cutAt);
        }
        const uintmax_t bytes = fs::file_size(file);
        EXPECT_EQ(XRB_InitDataBase(folder.c_str()), c.answer);
        EXPECT_NE(Reason().find(c.reason), std::string::npos) << Reason();
        EXPECT_EQ(fs::file_size(file), bytes);
        EXPECT_EQ(XRB_StartSession(1), 0);
        EXPECT_EQ(Reason(), "no database has been made ready");
    }
    EXPECT_EQ(XRB_InitDataBase(dir.db().c_str()), XRB_INIT_READY);
    EXPECT_EQ(Reason(), "");
}

TEST_F(DatabaseFileTest, TheMapOfASmallDatabaseIsSizedFromItsFile) {
    Session();
    const uintmax_t mapped = MappedBytes(fs::path(dir.db()) / "data.mdb");
    EXPECT_GT(mapped, fs::file_size(fs::path(dir.db()) / "data.mdb"));
    EXPECT_LE(mapped, uintmax_t{128} << 20);
}

// More than the room a new map leaves: records of the widest table, in one transaction.
constexpr int32_t kOutgrowingPatients = 150'000;

TEST_F(DatabaseFileTest, AWriterThatOutgrowsTheMapGrowsItWhileASetOfThisProcessGoesOn) {
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record buffer(19);
    const XRB_SET set = XRB_StartSet(f, 20, 0, nullptr, buffer.data(), 0);
    ASSERT_NE(set, 0u);
    ASSERT_EQ(buffer.GetInt("patientId"), 1);
    const int32_t two = 2;
    ASSERT_EQ(XRB_FindRec(f, 20, &two, buffer.data()), XRB_OK);  // a find kept in the cache
    const fs::path file = fs::path(dir.db()) / "data.mdb";
    const uintmax_t before = MappedBytes(file);

    int runs = 0;
    writer->Write([&](qlmdb::Transaction& t) {
        ++runs;
        for (int32_t id = 1000; id < 1000 + kOutgrowingPatients; ++id) {
            t.Add(19, FilledPatient(id, "Grown").Bytes());
        }
    });
    EXPECT_GT(runs, 1);
    EXPECT_GT(MappedBytes(file), before);

    ASSERT_EQ(XRB_NextRecInSet(set, buffer.data()), 1);
    EXPECT_EQ(buffer.GetInt("patientId"), 2);
    ASSERT_EQ(XRB_FindRec(f, 20, &two, buffer.data()), XRB_OK);
    EXPECT_EQ(buffer.GetText("lastName"), "Filler");
    const int32_t last = 999 + kOutgrowingPatients;
    ASSERT_EQ(XRB_FindRec(f, 20, &last, buffer.data()), XRB_OK);
    EXPECT_EQ(buffer.GetText("lastName"), "Grown");
    XRB_EndSet(set);
}

TEST_F(DatabaseFileTest, AWriterThatReservesRoomWritesInOneRun) {
    writer->Reserve(19, kOutgrowingPatients);
    int runs = 0;
    writer->Write([&](qlmdb::Transaction& t) {
        ++runs;
        for (int32_t id = 1000; id < 1000 + kOutgrowingPatients; ++id) {
            t.Add(19, FilledPatient(id, "Grown").Bytes());
        }
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(writer->Count(19), 200u + kOutgrowingPatients);
}

TEST_F(DatabaseFileTest, AReaderTakesTheLargerMapThatAWriterOfAnotherProcessMade) {
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record buffer(19);
    const int32_t one = 1;
    ASSERT_EQ(XRB_FindRec(f, 20, &one, buffer.data()), XRB_OK);
    Helper filler({"fill", dir.db(), "1000", std::to_string(kOutgrowingPatients)});
    ASSERT_EQ(filler.firstLine(), "done");
    const int32_t last = 999 + kOutgrowingPatients;
    ASSERT_EQ(XRB_FindRec(f, 20, &last, buffer.data()), XRB_OK) << XRB_GetLastErrorNum(s);
    EXPECT_EQ(buffer.GetInt("patientId"), last);
}

TEST_F(DatabaseFileTest, NoDescriptorLeftGivesAReasonAndNoCrash) {
    const fs::path folder = Copy("descriptors");
    const int status = InChild([&] {
        const rlim_t open = static_cast<rlim_t>(OpenDescriptors());
        const rlimit limit{open, open};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return 10;
        }
        if (XRB_InitDataBase(folder.c_str()) != XRB_INIT_FAILED) {
            return 11;
        }
        return Reason().find("Too many open files") != std::string::npos ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(DatabaseFileTest, AnAddressSpaceFarUnderTheOldMapIsEnough) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#else
    const fs::path folder = Copy("address-space");
    const int status = InChild([&] {
        const rlimit limit{rlim_t{4} << 30, rlim_t{4} << 30};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            return 10;
        }
        if (XRB_InitDataBase(folder.c_str()) != XRB_INIT_READY) {
            return 11;
        }
        const XRB_SESSION session = XRB_StartSession(1);
        const XRB_FILE file = XRB_OpenFile(session, 19);
        Record buffer(19);
        const int32_t id = 200;
        return XRB_FindRec(file, 20, &id, buffer.data()) == XRB_OK ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
#endif
}

}  // namespace
