// The database that a command fills with many records (generate, load).
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "qlmdb/staging.h"

namespace dbtool {

// The database in a folder, or a new one when the folder holds none. A new one is filled in
// a staging folder inside the folder and packed into the folder by Finish, so that its file
// holds no half-filled or free pages, and the folder no database until it is whole. Until
// Finish, a failure undoes what was made: the folder is removed when the command made it,
// else whatever the command added to it; the staging folders that dead processes left in it
// are removed first. A server database is filled through a writer that takes it empty
// (Writer::Empty::ToFill), in one transaction that makes the practice too: a failure leaves
// it as it was.
class DatabaseToFill {
  public:
    explicit DatabaseToFill(const std::filesystem::path& folder);
    ~DatabaseToFill();
    DatabaseToFill(const DatabaseToFill&) = delete;
    DatabaseToFill& operator=(const DatabaseToFill&) = delete;

    // Whether the database is a new folder (made by this command).
    bool created() const { return created_; }
    // Where the records go; every writer of it must be gone before Finish.
    const std::filesystem::path& path() const { return path_; }
    // Packs a new database into the folder, and keeps what was made. Throws qlmdb::Error.
    void Finish();

  private:
    // Removes the folder when it was not there before, else what was added to it.
    void Undo();

    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::optional<qlmdb::StagingFolder> staging_;  // while a new database in a folder fills
    bool created_ = false;
    bool folderExisted_ = false;
    std::vector<std::filesystem::path> entriesBefore_;
    bool armed_ = false;
};

}  // namespace dbtool
