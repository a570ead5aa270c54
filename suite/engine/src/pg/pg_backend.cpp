// The server behind the seam. As the practice of the XRB calls, each session has a connection
// of its own, which its reads go through and which holds its advisory lock of the database
// hold; the writer and the holds are in pg_writer.* and pg_holds.*.
#include "pg_backend.h"

#include <string>

#include "pg_check.h"
#include "pg_connection.h"
#include "pg_holds.h"
#include "pg_schema.h"
#include "pg_storage.h"
#include "pg_writer.h"
#include "qlmdb/error.h"
#include "qlmdb32.h"

namespace qlmdb::internal::pg {
namespace {

// Puts a PostgreSQL database behind the engine's backend interface. OpenPractice inspects the
// database over a short-lived connection and, if it is ready, hands out a ServerPractice that
// keeps just the uri; each Link call then connects anew and returns a ServerLink. Within a link,
// storage and access mode share one connection, and because the advisory lock belongs to that
// connection's server session, held_ must mirror what the session holds. The other Server
// operations turn the path into a string and pass it on to the schema, writer, hold and check
// code.
class ServerLink final : public SessionLink {
  public:
    explicit ServerLink(const std::string& uri)
        : connection_(uri), storage_(MakeServerStorage(connection_)) {}

    // The hold goes before the connection closes, since the server ends its side a moment
    // after this process has gone on.
    ~ServerLink() override {
        // An exception leaving a destructor would end the process. If the unlock fails, the server
        // still drops the lock when the session ends.
        try {
            Release();
        } catch (const std::exception&) {
        }
    }

    Storage& storage() override { return *storage_; }

    // Mode 1 takes the shared hold, 2 the exclusive one, and any other value lets go. Going from 1
    // to 2 while another session holds shared returns XRB_IN_USE and leaves this session with no
    // hold, not with its former shared one.
    int16_t SetAccessMode(int16_t mode) override {
        try {
            const Hold wanted = mode == 1 ? Hold::Shared : mode == 2 ? Hold::Exclusive : Hold::None;
            if (wanted == held_) {
                return XRB_OK;
            }
            // The old lock goes first because PostgreSQL keeps a session's shared and exclusive
            // locks side by side, while held_ can name just one to unlock later.
            Release();
            if (wanted == Hold::None) {
                return XRB_OK;
            }
            // The try forms answer false at once instead of waiting for the other session.
            const std::string take =
                wanted == Hold::Shared ? "pg_try_advisory_lock_shared" : "pg_try_advisory_lock";
            if (!Ask("SELECT " + take + "(" + pg::kHoldLock + ")")) {
                return wanted == Hold::Shared ? XRB_HELD : XRB_IN_USE;
            }
            held_ = wanted;
            return XRB_OK;
        } catch (const Error&) {
            // Forgetting the hold makes a later call for mode 1 or 2 ask the server again rather
            // than return early with XRB_OK.
            held_ = Hold::None;
            return XRB_STORAGE;
        }
    }

  private:
    enum class Hold { None, Shared, Exclusive };

    void Release() {
        if (held_ == Hold::Shared) {
            Ask(std::string("SELECT pg_advisory_unlock_shared(") + pg::kHoldLock + ")");
        } else if (held_ == Hold::Exclusive) {
            Ask(std::string("SELECT pg_advisory_unlock(") + pg::kHoldLock + ")");
        }
        held_ = Hold::None;
    }

    // For a statement that yields one boolean, which libpq delivers as the text "t" or "f".
    bool Ask(const std::string& sql) {
        pg::Result r = connection_.Query(sql);
        return std::string_view(PQgetvalue(r.get(), 0, 0)) == "t";
    }

    // Declared before storage_, which is built from it: members are initialised in this order and
    // destroyed in reverse.
    pg::Connection connection_;
    std::unique_ptr<Storage> storage_;
    Hold held_ = Hold::None;
};

class ServerPractice final : public Practice {
  public:
    explicit ServerPractice(std::string uri) : uri_(std::move(uri)) {}

    std::unique_ptr<SessionLink> Link() override {
        try {
            // A failed connection reaches the caller as null, not as an exception.
            return std::make_unique<ServerLink>(uri_);
        } catch (const std::exception&) {
            return nullptr;
        }
    }

  private:
    std::string uri_;
};

class Server final : public Backend {
  public:
    void Create(const std::filesystem::path& path) const override { CreateSchema(path.string()); }
    std::unique_ptr<BackendWriter> OpenWriter(const std::filesystem::path& path) const override {
        return OpenServerWriter(path.string(), false);
    }
    std::unique_ptr<BackendWriter> OpenWriterToFill(
        const std::filesystem::path& path) const override {
        return OpenServerWriter(path.string(), true);
    }
    std::unique_ptr<Held> HoldDatabase(const std::filesystem::path& path) const override {
        return std::make_unique<ServerHold>(path.string());
    }
    std::unique_ptr<Held> LockRecord(const std::filesystem::path& path, const Table& table,
                                     const Key& key, const uint8_t* keyValue) const override {
        return std::make_unique<ServerRecordLock>(path.string(), table, key, keyValue);
    }
    CheckTotals Check(const std::filesystem::path& path,
                      const std::function<void(const std::string&)>& finding,
                      const std::function<void(const std::string&)>& walking) const override {
        return CheckServerPractice(path.string(), finding, walking);
    }
    // Sets `practice` just for XRB_INIT_READY; each other outcome leaves it untouched and explains
    // itself in `reason`.
    int16_t OpenPractice(std::string_view uri, std::shared_ptr<Practice>& practice,
                         std::string& reason) const override {
        try {
            Connection connection{std::string(uri)};
            uint32_t version = 0;
            switch (Inspect(connection, version)) {
                case Found::Empty:
                    reason = "the server's database holds no practice";
                    return XRB_INIT_NOT_FOUND;
                case Found::Foreign:
                    reason = "the server's database holds something else than a practice";
                    return XRB_INIT_FOREIGN;
                case Found::WrongVersion:
                    reason =
                        "the server's practice is of dictionary version " + std::to_string(version);
                    return XRB_INIT_VERSION;
                case Found::Ready:
                    break;
            }
            practice = std::make_shared<ServerPractice>(std::string(uri));
            return XRB_INIT_READY;
        } catch (const std::exception& e) {
            reason = e.what();
            return XRB_INIT_FAILED;
        }
    }
};

}  // namespace

const Backend& ServerBackend() {
    // Built once, on first use, even with several threads calling; it has no fields, so all
    // callers can share it.
    static const Server server;
    return server;
}

}  // namespace qlmdb::internal::pg
