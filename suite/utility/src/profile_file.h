// Reading a profile file only when it can steer the program: a regular file of the user or
// of root, written by no one else, of a sane size.
#pragma once

#include <string>

namespace corvane::detail {

struct ProfileText {
    std::string content;  // the file's bytes; empty when missing or refused
    std::string refusal;  // why the file is not trusted, one line; empty when it is
};

// The content of the profile file at path. A missing file is an empty profile and trusted.
// Refused: a symbolic link, anything but a regular file (a FIFO or a device is never read,
// so it cannot hang or flood the reader), a file of another user (root aside), one that group or others
// may write, one larger than 64 KiB, or one that cannot be read.
ProfileText ReadProfileFile(const std::string& path);

}  // namespace corvane::detail
