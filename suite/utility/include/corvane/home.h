// Where the suite keeps its files: one folder (CORVANE_HOME) holding the profile, the users
// file, the practice database and the export folder, so one variable relocates all of it.
#pragma once

#include <string>

namespace corvane {

// The suite's folder: $CORVANE_HOME when set and not empty, else $XDG_DATA_HOME/corvane,
// else ~/.local/share/corvane ($HOME, then the password database). No trailing '/'.
// Read afresh on every call, so a test that changes the variable sees its own folder.
std::string SuiteHome();

// The suite's profile: CORVANE.INI in SuiteHome().
std::string ProfilePath();

// The users file of sign-on: users in SuiteHome().
std::string UsersFilePath();

}  // namespace corvane
