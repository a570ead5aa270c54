// The library's display texts: money amounts, person names and tooth designations. They run
// for every report row, so they write straight into the caller's buffer and never allocate.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qlm32.h"

namespace {

// The length of text without its trailing blanks; 0 for a null text.
std::size_t TrimmedLength(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') {
        --length;
    }
    return length;
}

// Appends up to count characters of part to text (capacity bytes with the terminating zero).
void Append(char* text, std::size_t capacity, std::size_t* used, const char* part,
            std::size_t count) {
    const std::size_t room = capacity - 1 - *used;
    const std::size_t taken = count < room ? count : room;
    std::memcpy(text + *used, part, taken);
    *used += taken;
}

}  // namespace

extern "C" {

int16_t QLM_FormatMoney(char* text, int32_t amount) {
    if (text == nullptr) {
        return 0;
    }
    // Digits from the right: cents, the point, then groups of three with commas.
    const bool negative = amount < 0;
    uint32_t rest = negative ? 0u - static_cast<uint32_t>(amount) : static_cast<uint32_t>(amount);
    char reversed[24];
    std::size_t count = 0;
    reversed[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
    reversed[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
    reversed[count++] = '.';
    int groupDigits = 0;
    do {
        if (groupDigits == 3) {
            reversed[count++] = ',';
            groupDigits = 0;
        }
        reversed[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
        ++groupDigits;
    } while (rest != 0);
    if (negative) {
        reversed[count++] = '-';
    }
    for (std::size_t i = 0; i < count; ++i) {
        text[i] = reversed[count - 1 - i];
    }
    text[count] = '\0';
    return 1;
}

int16_t QLM_PackName(char* text, const char* lastName, const char* firstName,
                     const char* middleInitial, uint16_t size) {
    if (text == nullptr || size == 0) {
        return 0;
    }
    const std::size_t lastLength = TrimmedLength(lastName);
    const std::size_t firstLength = TrimmedLength(firstName);
    // An initial is one letter, whatever else its field holds.
    const std::size_t initialLength = TrimmedLength(middleInitial) > 0 ? 1 : 0;
    std::size_t used = 0;
    Append(text, size, &used, lastName, lastLength);
    if (firstLength > 0) {
        if (lastLength > 0) {
            Append(text, size, &used, ", ", 2);
        }
        Append(text, size, &used, firstName, firstLength);
    }
    if (initialLength > 0) {
        if (lastLength > 0 || firstLength > 0) {
            Append(text, size, &used, " ", 1);
        }
        Append(text, size, &used, middleInitial, initialLength);
    }
    text[used] = '\0';
    return 1;
}

int16_t QLM_ToothText(HWND, uint8_t code1, uint8_t code2, uint8_t info1, uint8_t, uint8_t,
                      char* text) {
    if (text == nullptr) {
        return 0;
    }
    static constexpr const char* kQuadrants[] = {"UR", "UL", "LL", "LR"};
    static constexpr const char* kArches[] = {"U", "L"};
    text[0] = '\0';
    switch (info1) {
        case 1:  // a tooth: permanent 1..32 by number, primary 33..52 as A..T
            if (code1 >= 1 && code1 <= 9) {
                text[0] = static_cast<char>('0' + code1);
                text[1] = '\0';
            } else if (code1 >= 10 && code1 <= 32) {
                text[0] = static_cast<char>('0' + code1 / 10);
                text[1] = static_cast<char>('0' + code1 % 10);
                text[2] = '\0';
            } else if (code1 >= 33 && code1 <= 52) {
                text[0] = static_cast<char>('A' + (code1 - 33));
                text[1] = '\0';
            }
            break;
        case 2:
            if (code2 >= 1 && code2 <= 4) {
                std::memcpy(text, kQuadrants[code2 - 1], 3);
            }
            break;
        case 3:
            if (code2 >= 1 && code2 <= 2) {
                std::memcpy(text, kArches[code2 - 1], 2);
            }
            break;
        case 4:
            if (code2 >= 1 && code2 <= 6) {
                text[0] = 'S';
                text[1] = static_cast<char>('0' + code2);
                text[2] = '\0';
            }
            break;
        default:
            break;
    }
    return text[0] != '\0' ? 1 : 0;
}

}  // extern "C"
