// Blank trimming of zero-terminated texts, in place.
#include "options/trim_blanks.h"

#include <cstring>

// Trims text within its own buffer and returns the same pointer, so calls can be nested.
char* TrimLeadingBlanks(char* text) {
    std::size_t blanks = 0;
    while (text[blanks] == ' ') {
        ++blanks;
    }
    if (blanks > 0) {
        // Source and target overlap, hence memmove; the + 1 brings the terminating zero along.
        std::memmove(text, text + blanks, std::strlen(text + blanks) + 1);
    }
    return text;
}

char* TrimTrailingBlanks(char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') {
        --length;
    }
    text[length] = '\0';
    return text;
}
