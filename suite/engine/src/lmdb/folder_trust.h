// What the engine asks of a practice folder before it opens a file in it: the user's own, or a
// folder shared with a group of the user's; and its files regular files, never links, since
// LMDB opens its two files by name and would follow a link that another member planted.
#ifndef QLMDB_FOLDER_TRUST_H
#define QLMDB_FOLDER_TRUST_H

#include <filesystem>

namespace qlmdb::internal {

// The names of the files of a practice folder.
inline constexpr const char* kDataFile = "data.mdb";
inline constexpr const char* kLockFile = "lock.mdb";
inline constexpr const char* kHoldFile = "hold.lck";
inline constexpr const char* kRecordLocksFile = "records.lck";
inline constexpr const char* kCommitsFile = "commits.lck";

// Refuses `folder` when another user owns it and it is not a group folder (read, write and
// search for its group) of one of this process's groups, or when one of its files is a
// symbolic link or not a regular file. Throws Error (Storage) saying which.
void CheckPracticeFolder(const std::filesystem::path& folder);

}  // namespace qlmdb::internal

#endif
