// The sign-on users file: users with rights and Argon2id password hashes, in a file of the
// suite's folder (UsersFilePath()) that only its owner may read. No user is built in. When
// DataPath names a practice on a server (a postgresql:// URI) the users live in the server's
// table daybrook_users instead, which only the suite's role may read: one list for every
// workstation.
//
// File: one user per line, "name:right,right,...:hash" (hash as libsodium writes it). The
// file has mode 0600 and is replaced atomically (temporary file + rename) on every change;
// changes take turns under the lock of "users.lock", and the failed checks in a row are
// counted for all processes in "users.failures", both beside it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Thrown by AddUser, RemoveUser and ListUsers: the file cannot be read or written, is
// readable or writable by group or others, or holds a malformed line; or a name, right
// or password is not acceptable. what() says which, naming the file.
class UsersFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct UserEntry {
    std::string name;
    std::vector<int> rights;  // ascending, no repeats
    bool damaged = false;     // the stored hash cannot be read: the password must be set again
};

enum class CheckResult {
    Granted,              // the user exists, the password matches and the user has the right
    WrongNameOrPassword,  // no such user, or the password does not match
    NoRight,              // name and password match, but the user lacks the right
    DamagedEntry,         // the user's stored hash cannot be read
    Unavailable           // the users file is missing, unreadable, too open or malformed
};

// Checks a name and password for a right. A name that is not in the file costs as much as a
// wrong password. After a failed check (anything but Granted or Unavailable) the caller
// waits before the answer, and every check of any process waits until then: [SIGNON]
// FailDelayMs, doubling with every further failure in a row up to FailDelayMaxMs; a granted
// check clears the count. Never throws; when why is given it gets a short reason for
// Unavailable.
CheckResult CheckUser(const std::string& name, std::string_view password, int right,
                      std::string* why = nullptr);

// Adds a user, or replaces the rights and password of an existing one. Names are 1..64
// characters without ':', ',' or control characters, and not only blanks; passwords are
// not empty; rights are 0..32767. The hash cost is [SIGNON] HashCost. Creates the file
// (mode 0600) and the suite's folder when missing. Throws UsersFileError.
void AddUser(const std::string& name, const std::vector<int>& rights, std::string_view password);

// Removes a user; returns false when there was none of that name. Throws UsersFileError.
bool RemoveUser(const std::string& name);

// The users, in file order; empty when the file does not exist. Throws UsersFileError.
std::vector<UserEntry> ListUsers();

// The user signed on in this process (set by NoteSignedOn, e.g. by the sign-on dialog after
// CheckUser granted); empty when none.
void NoteSignedOn(const std::string& name);
std::string SignedOnUser();
// True once QLM_SetOverrideToLoggedIn has been called in this process.
bool OverrideToLoggedIn();

}  // namespace corvane
