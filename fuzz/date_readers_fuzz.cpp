// Fuzz target: the date readers of the date fields. What the four-digit reader accepts is a
// real day written back as MM/DD/YYYY; the two-digit one writes MM/DD/YY with a real month
// and day.
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "qlm32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzInput(data, size).Text(64);
    char out[64];
    int16_t day = 0, month = 0, year = 0;
    std::memset(out, 0x55, sizeof out);
    if (QLM_fmtDateString2000(out, text.c_str(), 0, &day, &month, &year) != 0 &&
        (std::strlen(out) != 10 || QLM_DateIn(year, month, day) == 0)) {
        std::abort();
    }
    std::memset(out, 0x55, sizeof out);
    if (QLM_fmtDateString1900(out, text.c_str(), 0, &day, &month, &year) != 0 &&
        (std::strlen(out) != 8 || month < 1 || month > 12 || day < 1 || day > 31 || year < 0 ||
         year > 99)) {
        std::abort();
    }
    return 0;
}
