// Windows-1252 to and from QString for the controls of the template dialogs and the lists
// of the pickers, through the suite's code page.
#include "dialogs/dialog_text.h"

#include <cstring>

#include "common/windows1252.h"

namespace {

char ByteOf(QChar character) {
    const char16_t c = character.unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
        if (Windows1252Character(static_cast<unsigned char>(byte)) == c) {
            return static_cast<char>(byte);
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
            QChar(static_cast<char16_t>(Windows1252Character(byte)));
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
