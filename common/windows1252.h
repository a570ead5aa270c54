// The characters of the suite's single-byte texts (Windows-1252), for the places where a
// stored text leaves the program as Unicode (the dialogs' controls, the workbook's cells)
// or a Unicode text comes in to be compared with stored ones (the batch tool's arguments).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The character of byte. The five bytes the code page leaves unassigned stand for the C1
// control of the same number, so that every stored byte survives a round trip.
char32_t Windows1252Character(unsigned char byte);

// Appends the UTF-8 form of the Windows-1252 bytes to out; every byte has a character, so
// this cannot fail.
void AppendWindows1252AsUtf8(std::string_view bytes, std::string& out);

// The Windows-1252 bytes of a UTF-8 text; nothing when the text is no well-formed UTF-8
// (overlong forms and surrogates included), holds a character the code page lacks, or holds
// a zero, which a zero-terminated field cannot carry.
std::optional<std::string> Utf8AsWindows1252(std::string_view utf8);
