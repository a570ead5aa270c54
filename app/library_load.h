// Loading a shared library by name, or exactly the file behind an open descriptor.
#pragma once

// Loads the file of exactly that name (a name without a folder through the system's library
// search), never a "lib" or ".so" variant of it. Returns the module, or null with the
// system's error code: errno of the loader, else (the library search leaves none) "not
// found" when the loader says so, else a bad executable format.
void* LoadLibraryFile(const char* fileName, long* errorCode);

// Loads the file open at fd, whatever its folder holds under its name by now; as
// LoadLibraryFile otherwise.
void* LoadOpenLibrary(int fd, long* errorCode);
