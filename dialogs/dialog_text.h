// The byte texts of the program (Windows-1252, as the suite stores them) to and from the
// texts that Qt's widgets show. Every control text the dialog procedures read or write
// passes through here.
#pragma once

#include <QByteArray>
#include <QString>

// The widget text of a zero-terminated byte text (nullptr = empty).
QString DialogTextFromBytes(const char* text);

// The bytes of a widget text; a character with no byte of its own becomes "?".
QByteArray DialogTextToBytes(const QString& text);
