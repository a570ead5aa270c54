// What XRB_InitDataBase makes ready and what a session reads and holds through, whichever
// backend keeps the practice (Backend::OpenPractice, backend.h).
#ifndef QLMDB_PRACTICE_H
#define QLMDB_PRACTICE_H

#include <cstdint>
#include <memory>

#include "storage.h"

namespace qlmdb::internal {

// One engine session's link to the practice: its storage, and its hold of the database.
class SessionLink {
  public:
    virtual ~SessionLink() = default;
    // The storage this session's files read through; valid as long as the link.
    virtual Storage& storage() = 0;
    // Mode 1 takes the shared hold, 2 the exclusive one, any other drops the hold. Returns
    // XRB_OK, XRB_HELD (another module holds the database), XRB_IN_USE (mode 2: the
    // database is in use) or XRB_STORAGE; a refused mode leaves the session with no hold.
    virtual int16_t SetAccessMode(int16_t mode) = 0;
};

// A practice made ready by XRB_InitDataBase.
class Practice {
  public:
    virtual ~Practice() = default;
    // A link for a new session; nullptr when none can be made (the server refused).
    virtual std::unique_ptr<SessionLink> Link() = 0;
};

}  // namespace qlmdb::internal

#endif
