// The wrapper library loader: program folder from the settings or the INI file, one load
// attempt per call until it succeeds, and the forwarders of the library's entry points.
#include "app/wrapper_loader.h"

#include <QDir>
#include <QLibrary>
#include <QSettings>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/program_folder.h"
#include "desktop.h"

WrapperLoaderState g_wrapperLoader{};

namespace {

// Copies text into the folder buffer, cut to fit; returns the length kept.
int32_t StoreFolder(char* folder, const std::string& text) {
    const size_t length = std::min(text.size(), static_cast<size_t>(kExePathSize - 1));
    std::memcpy(folder, text.data(), length);
    folder[length] = '\0';
    return static_cast<int32_t>(length);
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

// Loads fileName; on failure returns the system's error code (errno of the loader; a file
// found but not loadable leaves none, and counts as a bad executable format).
bool TryLoad(QLibrary& library, const std::string& fileName, long* errorCode) {
    library.setFileName(QString::fromStdString(fileName));
    errno = 0;
    if (library.load()) {
        return true;
    }
    *errorCode = errno != 0 ? errno : ENOEXEC;
    return false;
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
    const QString registered = settings.value("GENERAL/ExePath").toString();
    if (!registered.isEmpty()) {
        return StoreFolder(folder, registered.toStdString());
    }
    return static_cast<int32_t>(
        GetPrivateProfileString("GENERAL", "ExePath", "", folder, kExePathSize, "CORVANE.INI"));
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
    auto* library = new QLibrary;
    long errorCode = 0;
    bool loaded = TryLoad(*library, FullLibraryName(folderText), &errorCode);
    if (!loaded) {
        // The system's own search; on this platform it never looks in the working directory.
        loaded = TryLoad(*library, NETWRAPPER_FILE_NAME, &errorCode);
    }
    QDir::setCurrent(previousDirectory);

    if (!loaded) {
        delete library;
        ShowLoadFailure(errorCode);
        return 0;
    }
    g_wrapperLoader.module = library;
    g_wrapperLoader.loaded = 1;
    return 1;
}

int32_t ResolveWrapperEntries() {
    if (g_wrapperLoader.module == nullptr) {
        return 1;
    }
    g_wrapperLoader.smartCheckForUpdates = reinterpret_cast<SmartCheckForUpdatesProc>(
        g_wrapperLoader.module->resolve(NETWRAPPER_SMART_CHECK));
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
