// Another account against a practice folder shared through a group: a link it plants in place
// of one of the folder's files is refused, never followed, and a folder it owns is opened only
// when it is a group folder of one of the user's groups. The tests run as root, with `nobody`
// as the other account and its group `nogroup` as the practice's group.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "qlmdb/writer.h"
#include "qlmdb32.h"
#include "tests/support/test_files.h"

namespace daybrook::testing::engine {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Runs act in a child process as nobody; true when it returned true there.
bool AsNobody(const std::function<bool()>& act) {
    const pid_t child = ::fork();
    if (child == 0) {
        const bool done = ::setgroups(1, &kNogroup) == 0 && ::setgid(kNogroup) == 0 &&
                          ::setuid(kNobody) == 0 && act();
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes this process a member of nogroup as well while the object lives.
class MemberOfNogroup {
  public:
    MemberOfNogroup() : groups_(static_cast<size_t>(::getgroups(0, nullptr))) {
        groups_.resize(
            static_cast<size_t>(::getgroups(static_cast<int>(groups_.size()), groups_.data())));
        std::vector<gid_t> with = groups_;
        with.push_back(kNogroup);
        EXPECT_EQ(::setgroups(with.size(), with.data()), 0);
    }
    ~MemberOfNogroup() { ::setgroups(groups_.size(), groups_.data()); }

  private:
    std::vector<gid_t> groups_;
};

class FolderAttack : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to act as another account";
        }
        // The way to the practice is open to everyone; the practice itself to its group.
        ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
        fs::create_directory(shared_);
        ASSERT_EQ(::chown(shared_.c_str(), 0, kNogroup), 0);
        ASSERT_EQ(::chmod(shared_.c_str(), 02770), 0);
        std::ofstream(secret_) << "the owner's own";
        ASSERT_EQ(::chmod(secret_.c_str(), 0600), 0);
    }

    // Whether the engine refused to open folder, saying `why`.
    static bool Refused(const fs::path& folder, const std::string& why) {
        const int16_t answer = XRB_InitDataBase(folder.c_str());
        char reason[256] = {};
        XRB_GetLastReasonText(reason, sizeof reason);
        EXPECT_NE(std::string(reason).find(why), std::string::npos) << reason;
        return answer != XRB_INIT_READY;
    }
    void ExpectSecretUntouched() const {
        EXPECT_EQ(ReadFile(secret_), "the owner's own");
        EXPECT_EQ(ModeOf(secret_), 0600u);
    }

    DatabaseFolder dir_;
    const fs::path shared_ = dir_.path() / "practice";
    const fs::path secret_ = dir_.path() / "secret";
};

TEST_F(FolderAttack, ALinkPlantedInPlaceOfAFileOfTheFolderIsNeverFollowed) {
    const MemberOfNogroup member;
    for (const char* name : {"data.mdb", "lock.mdb", "hold.lck", "records.lck", "commits.lck"}) {
        SCOPED_TRACE(name);
        const fs::path folder = shared_ / (std::string("data-") + name);
        qlmdb::CreateDatabase(folder);
        const fs::path file = folder / name;
        ASSERT_TRUE(AsNobody([&] {
            return ::unlink(file.c_str()) == 0 && ::symlink(secret_.c_str(), file.c_str()) == 0;
        }));
        EXPECT_TRUE(Refused(folder, file.string() + " is a symbolic link"));
        EXPECT_THROW(qlmdb::Writer{folder}, qlmdb::Error);
        ExpectSecretUntouched();
    }
}

TEST_F(FolderAttack, CreateRefusesAFolderWithALinkPlantedBeforeIt) {
    const MemberOfNogroup member;
    const fs::path folder = shared_ / "new";
    ASSERT_TRUE(AsNobody([&] {
        return ::mkdir(folder.c_str(), 0770) == 0 &&
               ::symlink(secret_.c_str(), (folder / "lock.mdb").c_str()) == 0;
    }));
    EXPECT_EQ(KindOf([&] { qlmdb::CreateDatabase(folder); }), qlmdb::ErrorKind::Storage);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "data.mdb")));
    ExpectSecretUntouched();
}

TEST_F(FolderAttack, AFolderOfAnotherUserIsOpenedOnlyAsAGroupFolderOfTheUsersGroup) {
    struct Case {
        const char* name;
        mode_t mode;
        bool member;  // of the folder's group, nogroup
        bool opened;
    };
    const Case cases[] = {{"private to its owner", 0700, true, false},
                          {"of a group the user is not in", 02770, false, false},
                          {"of the user's group", 02770, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / c.name;
        qlmdb::CreateDatabase(folder);
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        std::optional<MemberOfNogroup> member;
        if (c.member) {
            member.emplace();
        }
        if (c.opened) {
            EXPECT_EQ(XRB_InitDataBase(folder.c_str()), XRB_INIT_READY);
        } else {
            EXPECT_TRUE(Refused(folder, folder.string() + " belongs to another user"));
        }
    }
}

TEST_F(FolderAttack, AFolderMadeInsideTheGroupFolderKeepsItsSetgidBitAndGroup) {
    const fs::path folder = shared_ / "made" / "data";
    qlmdb::CreateDatabase(folder);
    for (const fs::path& made : {folder.parent_path(), folder}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 02770u) << made;
        EXPECT_EQ(info.st_gid, kNogroup) << made;
    }
    // So the other member can work in it.
    EXPECT_TRUE(
        AsNobody([&] { return ::access((folder / "data.mdb").c_str(), R_OK | W_OK) == 0; }));
}

}  // namespace
}  // namespace daybrook::testing::engine
