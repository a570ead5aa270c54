// The library's profile calls: settings, the data and export folders and the update check.
#include <strings.h>

#include <cstring>
#include <optional>
#include <string>

#include "corvane/home.h"
#include "corvane/presenter.h"
#include "corvane/profile.h"
#include "desktop.h"
#include "private_folder.h"
#include "qlm32.h"

namespace {

// The profile file of a profile name: the suite's own for none, "CORVANE" or "CORVANE.INI";
// otherwise NAME.INI in the suite's folder. Names that could lead out of it give "".
std::string ProfileFileOf(const char* profileName) {
    if (profileName == nullptr || profileName[0] == '\0' ||
        strcasecmp(profileName, "CORVANE") == 0 || strcasecmp(profileName, "CORVANE.INI") == 0) {
        return corvane::ProfilePath();
    }
    const std::string name(profileName);
    if (name.find_first_of("/\\") != std::string::npos || name[0] == '.') {
        return {};
    }
    return corvane::SuiteHome() + "/" + name + (name.find('.') == std::string::npos ? ".INI" : "");
}

// Copies text into buffer of size bytes, cut to fit and terminated; returns the length.
int32_t CopyCut(const std::string& text, char* buffer, uint32_t size) {
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t length = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int32_t>(length);
}

// Copies a whole path, or nothing: a cut path would name another folder.
int16_t CopyWhole(const std::string& path, char* buffer, int16_t size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    if (path.size() >= static_cast<std::size_t>(size)) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

// A folder setting of [GENERAL]; relative settings are taken inside the suite's folder. A
// database server's URI is no folder and is handed on as it stands.
std::string FolderSetting(const char* key, const char* fallback) {
    const std::string home = corvane::SuiteHome();
    const auto configured = corvane::ProfileValue("GENERAL", key);
    if (!configured || configured->empty()) {
        return home + "/" + fallback;
    }
    const bool asIs = (*configured)[0] == '/' || configured->starts_with("postgresql://") ||
                      configured->starts_with("postgres://");
    return asIs ? *configured : home + "/" + *configured;
}

}  // namespace

extern "C" {

int32_t QLM_GetProfileInt(const char* section, const char* key, int32_t defaultValue) {
    if (section == nullptr || key == nullptr) {
        return defaultValue;
    }
    return static_cast<int32_t>(corvane::ProfileInt(section, key, defaultValue));
}

int32_t QLM_GetProfileString(const char* section, const char* key, const char* defaultValue,
                             char* buffer, int16_t size, const char* profileName) {
    if (size <= 0) {
        return 0;
    }
    return static_cast<int32_t>(GetPrivateProfileString(section, key, defaultValue, buffer,
                                                        static_cast<uint32_t>(size), profileName));
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, const char* fileName) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    const std::string fallback = defaultValue != nullptr ? defaultValue : "";
    const std::string file = ProfileFileOf(fileName);
    if (section == nullptr || key == nullptr || file.empty()) {
        return static_cast<uint32_t>(CopyCut(fallback, buffer, size));
    }
    const auto value = corvane::ProfileValueFrom(file, section, key);
    return static_cast<uint32_t>(CopyCut(value.value_or(fallback), buffer, size));
}

uint32_t QLM_ReadUserSettings(const char* path, const char* section, const char* key, char* buffer,
                              uint32_t size, char* why, uint32_t whySize) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    std::string refusal;
    const auto value = path != nullptr && section != nullptr && key != nullptr
                           ? corvane::ProfileValueFrom(path, section, key, &refusal)
                           : std::nullopt;
    if (why != nullptr && whySize > 0) {
        CopyCut(refusal.empty()
                    ? refusal
                    : "The settings file " + std::string(path) + " is not used: " + refusal + ".",
                why, whySize);
    }
    return static_cast<uint32_t>(CopyCut(value.value_or(""), buffer, size));
}

int16_t QLM_GetDataPath(char* buffer, int16_t size) {
    return CopyWhole(FolderSetting("DataPath", "data"), buffer, size);
}

int16_t QLM_GetExportPath(char* buffer, int16_t size) {
    std::string folder = FolderSetting("ExportPath", "export");
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    // The path is handed back even when the folder cannot be made, so that the caller's
    // file open fails there and is reported, rather than writing somewhere else.
    const bool made = corvane::detail::MakePrivateFolder(folder);
    const int16_t copied = CopyWhole(folder + "/", buffer, size);
    return made ? copied : 0;
}

int16_t QLM_CheckForUpdates(int16_t) {
    // The profile chooses the database, the programs started and the sign-on's cost: a
    // profile that someone else could have written stops the program before any of that.
    if (const auto refusal = corvane::ProfileRefusal()) {
        corvane::ShowBox(corvane::CurrentPresenter().ActiveWindow(), *refusal, "Corvane",
                         QLM_MB_OK | QLM_MB_ICONHAND);
        return 1;
    }
    return corvane::ProfileInt("GENERAL", "UpdatePending", 0) != 0 ? 1 : 0;
}

}  // extern "C"
