// Windows-1252 to and from QString for the controls of the template dialogs and the lists
// of the pickers: a fixed table for 0x80..0x9F, identity elsewhere.
#include "dialogs/dialog_text.h"

#include <array>
#include <cstring>

namespace {

// The characters of bytes 0x80..0x9F. The five bytes the code page leaves unassigned stand
// for the C1 control of the same number, so every stored byte survives a round trip.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char ByteOf(QChar character) {
    const char16_t c = character.unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (std::size_t i = 0; i < kHighTable.size(); ++i) {
        if (kHighTable[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

}  // namespace

QString DialogTextFromBytes(const char* text) {
    if (text == nullptr) {
        return {};
    }
    const std::size_t length = std::strlen(text);
    QString result(static_cast<qsizetype>(length), Qt::Uninitialized);
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        result[static_cast<qsizetype>(i)] =
            QChar(byte >= 0x80 && byte < 0xA0 ? kHighTable[byte - 0x80] : char16_t{byte});
    }
    return result;
}

QByteArray DialogTextToBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar character : text) {
        bytes += ByteOf(character);
    }
    return bytes;
}
