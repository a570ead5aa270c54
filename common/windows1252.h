// The characters of the suite's single-byte texts (Windows-1252), for the places where a
// stored text leaves the program as Unicode: the dialogs' controls and the workbook's cells.
#pragma once

#include <string>
#include <string_view>

// The character of byte. The five bytes the code page leaves unassigned stand for the C1
// control of the same number, so that every stored byte survives a round trip.
char32_t Windows1252Character(unsigned char byte);

// Appends the UTF-8 form of the Windows-1252 bytes to out; every byte has a character, so
// this cannot fail.
void AppendWindows1252AsUtf8(std::string_view bytes, std::string& out);
