// The wrapper library loader: program folder from the settings or the INI file, one load
// attempt per call until it succeeds, and the forwarders of the library's entry points.
#include "app/wrapper_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/library_load.h"
#include "app/program_folder.h"
#include "desktop.h"

WrapperLoaderState g_wrapperLoader{};

namespace {

// Copies text into the folder buffer when it fits with its terminator; a text that does
// not fit is a failed read (cut, it would name another folder) and leaves the folder empty.
// Returns the length stored.
int32_t StoreFolder(char* folder, const std::string& text) {
    const size_t length = text.size() < static_cast<size_t>(kExePathSize) ? text.size() : 0;
    std::memcpy(folder, text.data(), length);
    folder[length] = '\0';
    return static_cast<int32_t>(length);
}

// Where an installed program's package put netwrapper.dll: the program folder beside the
// binary folder of this executable. Empty when the executable cannot be found.
std::string InstalledProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return (self.parent_path() / DAYBROOK_PROGRAM_FOLDER_FROM_BIN).lexically_normal().string();
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The folder without its trailing separators (but "/" stays "/").
std::string WithoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && IsSeparator(folder.back())) {
        folder.pop_back();
    }
    return folder;
}

// The user's settings file of the suite, where the desktop keeps its registry key.
std::string UserSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
           "/Corvane Dental Systems, Inc./CORVANE.conf";
}

void ShowRefusal(const std::string& text) {
    MessageBox(GetActiveWindow(), text.c_str(), "Corvane Loader", QLM_MB_OK | QLM_MB_ICONHAND);
}

void ShowLoadFailure(long errorCode) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "Unable to load NETWRAPPER.DLL\nPlease make sure the location of all Corvane "
                  "Executables is included in the PATH Statement\nError Code = %ld",
                  errorCode);
    MessageBox(GetActiveWindow(), text, "Corvane Loader", QLM_MB_OK);
}

}  // namespace

int32_t GetExePath(char* folder) {
    return GetExePath(folder, nullptr);
}

int32_t GetExePath(char* folder, std::string* refusal) {
    // The file as a person writes it: "[GENERAL]" then "ExePath=". One byte more than a
    // folder may have: a value that fills it does not fit, and is a failed read.
    char registered[kExePathSize + 1] = {};
    char why[512] = {};
    QLM_ReadUserSettings(UserSettingsPath().c_str(), "GENERAL", "ExePath", registered,
                         sizeof registered, why, sizeof why);
    if (why[0] != '\0') {
        // A file someone else could have written names no folder, not even the INI's.
        if (refusal != nullptr) {
            *refusal = why;
        }
        return StoreFolder(folder, "");
    }
    if (const int32_t length = StoreFolder(folder, registered); length != 0) {
        return length;
    }
    const std::string installed = InstalledProgramFolder();
    char fromIni[kExePathSize + 1] = {};
    GetPrivateProfileString("GENERAL", "ExePath", installed.c_str(), fromIni, sizeof fromIni,
                            "CORVANE.INI");
    return StoreFolder(folder, fromIni);
}

int32_t LoadWrapperLibrary() {
    if (g_wrapperLoader.loaded != 0) {
        return 1;
    }
    char folder[kExePathSize];
    std::string settingsRefusal;
    GetExePath(folder, &settingsRefusal);
    if (!settingsRefusal.empty()) {
        ShowRefusal(settingsRefusal);
        return 0;
    }
    const std::string folderText(folder);
    ProgramFolder program;
    if (!folderText.empty()) {
        // Code comes only from a folder that no one but its user (or root) could have filled,
        // and it is the checked file itself that is loaded, whatever its path names by now.
        program = OpenProgramFolder(WithoutTrailingSeparator(folderText));
        if (!program.refusal.empty()) {
            ShowRefusal("The program folder " + folderText + " is not used: " + program.refusal +
                        ".");
            return 0;
        }
    }

    const QString previousDirectory = QDir::currentPath();
    // A folder without the right to enter it still supplies the library, by its descriptor.
    const bool inFolder = program.folder.valid() && ::fchdir(program.folder.get()) == 0;
    long errorCode = ENOENT;
    void* module =
        program.library.valid() ? LoadOpenLibrary(program.library.get(), &errorCode) : nullptr;
    if (module == nullptr) {
        // The system's own search; on this platform it never looks in the working directory.
        module = LoadLibraryFile(NETWRAPPER_FILE_NAME, &errorCode);
    }
    if (inFolder) {
        QDir::setCurrent(previousDirectory);
    }

    if (module == nullptr) {
        ShowLoadFailure(errorCode);
        return 0;
    }
    g_wrapperLoader.module = module;
    g_wrapperLoader.loaded = 1;
    return 1;
}

int32_t ResolveWrapperEntries() {
    if (g_wrapperLoader.module == nullptr) {
        return 1;
    }
    g_wrapperLoader.smartCheckForUpdates = reinterpret_cast<SmartCheckForUpdatesProc>(
        ::dlsym(g_wrapperLoader.module, NETWRAPPER_SMART_CHECK));
    return 1;
}

int32_t SmartCheckForUpdates(int32_t value) {
    if (g_wrapperLoader.loaded == 0) {
        LoadWrapperLibrary();
        ResolveWrapperEntries();
    }
    if (g_wrapperLoader.smartCheckForUpdates == nullptr) {
        return 0;
    }
    return g_wrapperLoader.smartCheckForUpdates(value);
}
