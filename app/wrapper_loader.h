// The loader of the suite's wrapper library (netwrapper.dll): finds the suite's program
// folder, loads the library on first use and forwards its entry points unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "netwrapper.h"

// Size of the folder buffer of GetExePath, terminating zero included.
inline constexpr int kExePathSize = 260;

// Process-wide loader state, all zero at program start. Only the user-interface thread
// touches it, during start-up.
struct WrapperLoaderState {
    uint8_t loaded;  // 1 once the library has been loaded; never goes back to 0
    void* module;    // the loaded library's dlopen handle, null until then; never unloaded
    SmartCheckForUpdatesProc smartCheckForUpdates;  // null while absent or not loaded
};
extern WrapperLoaderState g_wrapperLoader;

// Fills folder (kExePathSize bytes) with the suite's program folder: "ExePath" of group
// "GENERAL" in the user's settings file of the suite ("Corvane Dental Systems, Inc./
// CORVANE.conf" in the user's configuration folder), or when that is missing or empty,
// of section "GENERAL" of CORVANE.INI in the suite's folder; else the program folder where
// an installed package puts netwrapper.dll (lib/daybrook beside this program's bin). A
// settings value that does not fit the buffer with its terminator counts as missing; such an
// INI value gives an empty text. Returns the length of the text.
int32_t GetExePath(char* folder);
// The same; when the user's settings file is not trusted, the folder is empty and refusal
// gets the sentence that names the file and says why (else it is left as it is).
int32_t GetExePath(char* folder, std::string* refusal);

// Loads netwrapper.dll from the program folder, or by its bare name through the system's
// library search, with the working directory set to the program folder meanwhile (and then
// restored). Returns 1 when the library is loaded (now or earlier), 0 when both loads failed;
// the user has then seen the "Corvane Loader" message with the error code of the second load.
int32_t LoadWrapperLibrary();

// Looks up every entry point the loader knows in the loaded library (null when absent, all
// null while nothing is loaded). Returns 1.
int32_t ResolveWrapperEntries();

// The forwarder of the library's update check: loads the library on first use and passes
// value on. Returns the entry point's result (1 = stop: an update must be installed first),
// or 0 when the library or the entry point is missing.
int32_t SmartCheckForUpdates(int32_t value);
