// The wrapper library loader: program folder from the settings or the INI file, one load
// attempt per call until it succeeds, and the forwarders of the library's entry points.
#include "app/wrapper_loader.h"

#include <dlfcn.h>

#include <QDir>
#include <QSettings>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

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

// The library's full name in folder: exactly one separator between them.
std::string FullLibraryName(const std::string& folder) {
    if (folder.empty()) {
        return NETWRAPPER_FILE_NAME;
    }
    return IsSeparator(folder.back()) ? folder + NETWRAPPER_FILE_NAME
                                      : folder + "/" + NETWRAPPER_FILE_NAME;
}

// Loads the file of exactly that name (a name without a folder through the system's
// library search), never a "lib" or ".so" variant of it. Returns the module, or null with
// the system's error code: errno of the loader, else (the library search leaves none) "not
// found" when the loader says so, else a bad executable format.
void* TryLoad(const std::string& fileName, long* errorCode) {
    errno = 0;
    if (void* module = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        return module;
    }
    const int error = errno;
    const char* reason = ::dlerror();
    if (error != 0) {
        *errorCode = error;
    } else {
        const bool notFound = reason != nullptr && std::strstr(reason, std::strerror(ENOENT));
        *errorCode = notFound ? ENOENT : ENOEXEC;
    }
    return nullptr;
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
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       "Corvane Dental Systems, Inc.", "CORVANE");
    // The file as a person writes it: "[GENERAL]" then "ExePath=". Qt reads a [General]
    // section, in any letter case, as the file's top level, so the key is looked up there.
    const std::string registered = settings.value("ExePath").toString().toStdString();
    if (StoreFolder(folder, registered) != 0) {
        return static_cast<int32_t>(registered.size());
    }
    // One byte more than a folder may have: a value that fills it does not fit, and is a
    // failed read.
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
    GetExePath(folder);
    const std::string folderText(folder);
    if (!folderText.empty()) {
        // Code comes only from a folder that no one but its user (or root) could have filled.
        if (const std::string why = ProgramFolderRefusal(folderText); !why.empty()) {
            const std::string text =
                "The program folder " + folderText + " is not used: " + why + ".";
            MessageBox(GetActiveWindow(), text.c_str(), "Corvane Loader",
                       QLM_MB_OK | QLM_MB_ICONHAND);
            return 0;
        }
    }

    const QString previousDirectory = QDir::currentPath();
    if (!folderText.empty()) {
        QDir::setCurrent(QString::fromStdString(WithoutTrailingSeparator(folderText)));
    }
    long errorCode = 0;
    void* module = TryLoad(FullLibraryName(folderText), &errorCode);
    if (module == nullptr) {
        // The system's own search; on this platform it never looks in the working directory.
        module = TryLoad(NETWRAPPER_FILE_NAME, &errorCode);
    }
    QDir::setCurrent(previousDirectory);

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
