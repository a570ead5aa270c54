// The files of a practice database: private to the user whatever the umask, open to a group
// only inside a folder shared with it, never handed on to a program started meanwhile, and
// only read by the XRB calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qlmdb/error.h"

namespace daybrook::testing::engine {
namespace {

namespace fs = std::filesystem;

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A path
// that can't be read gives 0, which matches no mode expected below, so a missing file fails its
// test.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets the umask for the life of the object.
class Umask {
  public:
    // umask() sets the new mask and returns the old one, which the destructor puts back. The mask
    // belongs to the whole process, so the object should live only around the call under test.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

constexpr const char* kFiles[] = {"data.mdb", "lock.mdb", "hold.lck", "records.lck", "commits.lck"};

TEST(DatabaseFiles, AreMadePrivateWhateverTheUmask) {
    // A mask of 022 takes away only the write bits of group and others, and 0 takes away nothing.
    // The private modes therefore can't come from the umask: a file created with 0666 would end as
    // 0644 or 0666, not 0600.
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        const DatabaseFolder dir;
        // This folder doesn't exist yet, so CreateDatabase has to make both levels, and both must
        // be private.
        const fs::path home = dir.path() / "home";
        {
            const Umask umask(mask);
            qlmdb::CreateDatabase(home / "data");
        }
        EXPECT_EQ(ModeOf(home), 0700u);
        EXPECT_EQ(ModeOf(home / "data"), 0700u);
        for (const char* file : kFiles) {
            EXPECT_EQ(ModeOf(home / "data" / file), 0600u) << file;
        }
    }
}

TEST(DatabaseFiles, InAFolderSharedWithAGroupAreOpenToThatGroup) {
    const DatabaseFolder dir;
    const fs::path shared = dir.path() / "practice";
    fs::create_directory(shared);
    // The mode is set by chmod because the umask would cut the mode of a newly made folder. The
    // leading 2 is the setgid bit, which makes new entries take the folder's group.
    ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
    {
        // This mask would strip the group's write bit, so the group modes below have to be set in
        // spite of it.
        const Umask umask(022);
        qlmdb::CreateDatabase(shared / "data");
    }
    // The setgid bit may be inherited from the parent folder, so only the permission bits are
    // compared.
    EXPECT_EQ(ModeOf(shared / "data") & 0777, 0770u);
    for (const char* file : kFiles) {
        EXPECT_EQ(ModeOf(shared / "data" / file), 0660u) << file;
    }
}

TEST_F(LmdbEngineTest, NoDescriptorOfTheDatabaseOutlivesAnExec) {
    const XRB_SESSION s = Session();
    Open(s, 1);
    // The links in /proc/self/fd show resolved paths, so the folder has to be resolved before the
    // comparison.
    const std::string folder = fs::canonical(dir.db()).string();
    int seen = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(entry.path(), ec).string();
        // The slash keeps a sibling whose name merely starts with the folder's name from matching.
        if (ec || target.rfind(folder + "/", 0) != 0) {
            continue;
        }
        ++seen;
        const int fd = std::stoi(entry.path().filename().string());
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << target;
    }
    // Without a minimum, the loop would pass when no path matched at all.
    EXPECT_GE(seen, 4);  // data.mdb, lock.mdb, the hold and the lock files
}

// The access mode of the descriptors of this process open on file.
std::vector<int> AccessModesOf(const fs::path& file) {
    const fs::path target = fs::canonical(file);
    std::vector<int> modes;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == target && !ec) {
            const int fd = std::stoi(entry.path().filename().string());
            // F_GETFL returns other status flags too; O_ACCMODE keeps only read, write or both.
            modes.push_back(::fcntl(fd, F_GETFL) & O_ACCMODE);
        }
    }
    return modes;
}

TEST(ReadOnlyDatabase, TheXrbCallsReadWhileAnotherProcessWritesAndCannotWrite) {
    const DatabaseFolder dir;
    qlmdb::CreateDatabase(dir.db());
    {
        // The writer ends with this block, before the XRB calls open the database. While they have
        // it open, making a Writer in this process throws, as checked below.
        qlmdb::Writer writer(dir.db());
        for (int32_t id = 1; id <= 100; ++id) {
            writer.Add(52, LogEntry(id, 8, 8).Bytes());
        }
    }
    ASSERT_EQ(XRB_InitDataBase(dir.db().c_str()), XRB_INIT_READY);
    const XRB_SESSION s = XRB_StartSession(1);
    ASSERT_NE(s, 0);
    const XRB_FILE f = XRB_OpenFile(s, 52);
    ASSERT_NE(f, 0u);
    // Comparing the whole list also proves that the process has exactly one descriptor on the
    // file.
    EXPECT_EQ(AccessModesOf(fs::path(dir.db()) / "data.mdb"), std::vector<int>{O_RDONLY});
    EXPECT_THROW(qlmdb::Writer{dir.db()}, qlmdb::Error);

    Record buffer(52);
    const int32_t day = 8;
    const XRB_SET set = XRB_StartSet(f, 60, 0, &day, buffer.data(), 4);
    ASSERT_NE(set, 0u);
    std::vector<int64_t> seen{buffer.GetInt("entryId")};
    // With the record from XRB_StartSet this makes 50 of the 100, so the set stands half-way when
    // the other process writes.
    for (int i = 0; i < 49; ++i) {
        ASSERT_EQ(XRB_NextRecInSet(set, buffer.data()), 1);
        seen.push_back(buffer.GetInt("entryId"));
    }
    Helper writerProcess({"write", dir.db(), "500", "10", "8"});
    // "done" comes after the last Add, so all ten new entries are stored before the reading goes
    // on.
    ASSERT_EQ(writerProcess.firstLine(), "done");
    while (XRB_NextRecInSet(set, buffer.data()) != 0) {
        seen.push_back(buffer.GetInt("entryId"));
    }
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
    // The set picks up records added behind its position: 50 + 50 + 10 = 110, ending with entry
    // 500 + 9 = 509.
    EXPECT_EQ(seen.size(), 110u);
    EXPECT_EQ(seen.back(), 509);
    XRB_EndSet(set);
    XRB_EndSession(s);
}

}  // namespace
}  // namespace daybrook::testing::engine
