// The modes of the folders and files the engine makes: private to the user (0700, 0600),
// or, in a folder its owner opened to a group (rwx for the group: a practice that shares
// through a group), open to that group as well (0770, 0660).
#ifndef QLMDB_FILE_MODES_H
#define QLMDB_FILE_MODES_H

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace qlmdb::internal {

// 0660 when folder gives its group read, write and search, else 0600.
mode_t FileModeIn(const std::filesystem::path& folder);

// Makes folder and its missing parents, each 0700, or 0770 inside a folder open to its
// group (02770 inside a setgid one), whatever the umask. Folders that exist are left as they
// are. Throws Error(Storage).
void MakeFolders(const std::filesystem::path& folder);

// Opens path with `flags` (close-on-exec), runs act on the descriptor and closes it. False when
// the open or act failed, with errno as they left it.
bool WithDescriptor(const std::filesystem::path& path, int flags,
                    const std::function<bool(int)>& act);

// Opens file for reading and writing, close-on-exec, never through a symbolic link; a missing
// file is made with FileModeIn(its folder), whatever the umask. -1 with errno on failure.
int OpenOrCreate(const std::filesystem::path& file);

}  // namespace qlmdb::internal

#endif
