// The trust check of the program folder, made before anything is loaded from it.
#include "app/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string ProgramFolderRefusal(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') {
        // A relative folder would name a place under whatever folder is current.
        return "it is not a full path";
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return errno == ENOENT ? std::string() : std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return "it is not a folder";
    }
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        return "it belongs to another user";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "others may write to it (chmod go-w)";
    }
    return {};
}
