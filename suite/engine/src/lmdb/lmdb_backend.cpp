// The LMDB folder behind the seam. As the practice of the XRB calls, sessions share the
// process's reader of the folder, and each holds the database through its own description of
// the hold file; the writer and the holds are in lmdb_writer.* and lmdb_holds.*.
#include "lmdb_backend.h"

#include <unistd.h>

#include <string>

#include "database.h"
#include "hold_file.h"
#include "lmdb_check.h"
#include "lmdb_holds.h"
#include "lmdb_writer.h"
#include "qlmdb/error.h"
#include "qlmdb/staging.h"
#include "qlmdb32.h"

namespace qlmdb::internal {
namespace {

class LmdbLink final : public SessionLink {
  public:
    explicit LmdbLink(std::shared_ptr<Database> db) : db_(std::move(db)) {}
    ~LmdbLink() override { DropHold(); }

    Storage& storage() override { return db_->storage(); }

    int16_t SetAccessMode(int16_t mode) override {
        if (mode != 1 && mode != 2) {
            DropHold();
            return XRB_OK;
        }
        if (holdFd_ < 0) {
            holdFd_ = OpenHoldFile(db_->HoldFile());
            if (holdFd_ < 0) {
                return XRB_STORAGE;
            }
        }
        const bool exclusive = mode == 2;
        if (TryHold(holdFd_, exclusive)) {
            return XRB_OK;
        }
        // A refused conversion drops the hold the session had; the session keeps no hold then.
        DropHold();
        return exclusive ? XRB_IN_USE : XRB_HELD;
    }

  private:
    void DropHold() {
        if (holdFd_ >= 0) {
            ::close(holdFd_);
            holdFd_ = -1;
        }
    }

    std::shared_ptr<Database> db_;
    int holdFd_ = -1;  // the hold file while in access mode 1 or 2
};

class LmdbPractice final : public Practice {
  public:
    explicit LmdbPractice(std::shared_ptr<Database> db) : db_(std::move(db)) {}
    std::unique_ptr<SessionLink> Link() override { return std::make_unique<LmdbLink>(db_); }

  private:
    std::shared_ptr<Database> db_;
};

class Folder final : public Backend {
  public:
    void Create(const std::filesystem::path& path) const override { Database::Create(path); }
    std::unique_ptr<BackendWriter> OpenWriter(const std::filesystem::path& path) const override {
        return OpenLmdbWriter(path);
    }
    std::unique_ptr<Held> HoldDatabase(const std::filesystem::path& path) const override {
        return HoldLmdbDatabase(path);
    }
    std::unique_ptr<Held> LockRecord(const std::filesystem::path& path, const Table& table,
                                     const Key& key, const uint8_t* keyValue) const override {
        return LockLmdbRecord(path, table, key, keyValue);
    }
    CheckTotals Check(const std::filesystem::path& path,
                      const std::function<void(const std::string&)>& finding,
                      const std::function<void(const std::string&)>& walking) const override {
        return CheckFolder(path, finding, walking);
    }
    int16_t OpenPractice(std::string_view folder, std::shared_ptr<Practice>& practice,
                         std::string& reason) const override {
        const std::string path(folder);
        if (path.empty() || !Database::HasDatabaseFile(path)) {
            if (!path.empty() && MakingWasCutShort(path)) {
                reason = CutShortText(path);
                return XRB_INIT_FOREIGN;
            }
            reason = "no database file in " + path;
            return XRB_INIT_NOT_FOUND;
        }
        try {
            // The XRB calls only read: the data file is opened and mapped read-only.
            practice = std::make_shared<LmdbPractice>(Database::Open(path, Database::Access::Read));
            return XRB_INIT_READY;
        } catch (const Error& e) {
            reason = e.what();
            switch (e.kind()) {
                case ErrorKind::NotADatabase:
                    return XRB_INIT_FOREIGN;
                case ErrorKind::WrongVersion:
                    return XRB_INIT_VERSION;
                default:
                    return XRB_INIT_FAILED;
            }
        } catch (const std::exception& e) {
            reason = e.what();
            return XRB_INIT_FAILED;
        }
    }
};

}  // namespace

const Backend& LmdbBackend() {
    static const Folder folder;
    return folder;
}

}  // namespace qlmdb::internal
