// The user's settings file of the suite, as a person writes it.
#include "settings_file.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace daybrook::testing {

// Only joins the text; nothing is created or checked.
std::string SettingsFilePath(const std::string& configRoot) {
    return configRoot + "/Corvane Dental Systems, Inc./CORVANE.conf";
}

void WriteSettingsExePath(const std::string& configRoot, const char* folder) {
    const std::filesystem::path file = SettingsFilePath(configRoot);
    // Opening an ofstream creates no folders, so they come first; existing ones are no error.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::trunc);
    out << "[GENERAL]\n";
    if (folder != nullptr) {
        out << "ExePath=" << folder << "\n";
    }
    // Also catches a failed open, as the stream's error state persists. The destructor would hide
    // a late write error.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace daybrook::testing
