// The files of a practice database: private to the user whatever the umask, open to a group
// only inside a folder shared with it, and never handed on to a program started meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine_fixture.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets the umask for the life of the object.
class Umask {
  public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

constexpr const char* kFiles[] = {"data.mdb", "lock.mdb", "hold.lck", "records.lck", "commits.lck"};

TEST(DatabaseFiles, AreMadePrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        const TempFolder dir;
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
    const TempFolder dir;
    const fs::path shared = dir.path() / "practice";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
    {
        const Umask umask(022);
        qlmdb::CreateDatabase(shared / "data");
    }
    EXPECT_EQ(ModeOf(shared / "data") & 0777, 0770u);
    for (const char* file : kFiles) {
        EXPECT_EQ(ModeOf(shared / "data" / file), 0660u) << file;
    }
}

TEST_F(EngineTest, NoDescriptorOfTheDatabaseOutlivesAnExec) {
    const XRB_SESSION s = Session();
    Open(s, 1);
    const std::string folder = fs::canonical(dir.db()).string();
    int seen = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(entry.path(), ec).string();
        if (ec || target.rfind(folder + "/", 0) != 0) {
            continue;
        }
        ++seen;
        const int fd = std::stoi(entry.path().filename().string());
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << target;
    }
    EXPECT_GE(seen, 4);  // data.mdb, lock.mdb, the hold and the lock files
}

}  // namespace
}  // namespace enginetest
