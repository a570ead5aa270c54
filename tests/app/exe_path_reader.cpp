// For the loader's tests: prints the program folder as a new process reads it from the
// user's settings and the suite's profile, so that a test can write the files in one process
// and see them read in another.
#include <cstdio>

#include "app/wrapper_loader.h"

int main() {
    char folder[kExePathSize] = {};
    GetExePath(folder);
    std::fputs(folder, stdout);
    return 0;
}
