// For the application tests: the user's settings file of the suite, written as a person
// writes it by the README, so that what the program reads is the file people write.
#pragma once

#include <string>

namespace daybrook::testing {

// The settings file under configRoot (the user's configuration folder):
// "Corvane Dental Systems, Inc./CORVANE.conf".
std::string SettingsFilePath(const std::string& configRoot);

// Writes the settings file under configRoot with "[GENERAL]" and "ExePath=folder" (nothing
// but the group when folder is null). Throws std::runtime_error when it cannot be written.
void WriteSettingsExePath(const std::string& configRoot, const char* folder);

}  // namespace daybrook::testing
