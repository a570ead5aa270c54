// Staging folders: where a new practice database is made before it is put in its folder whole.
// One is named `.filling-PID` or `.packing-PID` inside the practice folder and locked by its
// process while it lives, so that whoever finds one can tell whether its maker is gone: a
// folder whose making was cut short holds no database and a staging folder of a dead process.
#ifndef QLMDB_STAGING_H
#define QLMDB_STAGING_H

#include <filesystem>
#include <string>

namespace qlmdb {

class StagingFolder {
  public:
    enum class Purpose { Filling, Packing };

    // Makes the staging folder of this process for `purpose` inside `folder` (which must
    // exist), with the mode a folder made there takes, and locks it. A folder of that name
    // left by a dead process is removed first. Throws Error (Storage).
    StagingFolder(const std::filesystem::path& folder, Purpose purpose);
    // Removes it with everything in it.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    int fd_;  // the folder, locked
};

// Removes the staging folders inside `folder` whose process is gone, with everything in them;
// those of live processes stay.
void RemoveDeadStagingFolders(const std::filesystem::path& folder);

// Whether the making of a database in `folder` was cut short: it holds no database file and a
// staging folder of a dead process.
bool MakingWasCutShort(const std::filesystem::path& folder);

// What every program says of such a folder.
std::string CutShortText(const std::filesystem::path& folder);

}  // namespace qlmdb

#endif
