// Windows-1252 to and from QString for the controls of the template dialogs.
#include "dialogs/dialog_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString DialogTextFromBytes(const char* text) {
    if (text == nullptr) {
        return {};
    }
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? decoder.decode(QByteArrayView(text)) : QString::fromLatin1(text);
}

QByteArray DialogTextToBytes(const QString& text) {
    QStringEncoder encoder("windows-1252");
    return encoder.isValid() ? encoder.encode(text) : text.toLatin1();
}
