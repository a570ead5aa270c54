// Conversion between UTF-8 (the tools' CSV files, the server's text columns) and the
// single-byte Windows-1252 texts the suite stores in its records.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qlmdb {

// Why a UTF-8 text could not be converted, and where (byte offset into the input).
struct Cp1252Failure {
    enum class Kind { InvalidUtf8, NotInCodePage, ZeroCharacter };
    Kind kind = Kind::InvalidUtf8;
    std::size_t offset = 0;
    char32_t codePoint = 0;  // the refused character (not set for InvalidUtf8)
    // A one-line description, e.g. "character U+4E2D is not in Windows-1252".
    std::string Describe() const;
};

// Converts UTF-8 to Windows-1252. Returns the bytes, or the first failure: malformed
// UTF-8 (overlong forms and surrogates included), a character the code page lacks, or a
// zero character, which a zero-terminated field cannot hold.
// The five bytes the code page leaves unassigned stand for U+0081, U+008D, U+008F, U+0090
// and U+009D, as the desktop's own conversion has it, so every stored byte survives a
// round trip through UTF-8.
struct Cp1252Result {
    std::string bytes;
    std::optional<Cp1252Failure> failure;
};
Cp1252Result Utf8ToCp1252(std::string_view utf8);

// Decodes one UTF-8 character at text[pos] (pos < text.size()) into c; returns its length,
// 0 when malformed (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& c);

// Converts Windows-1252 bytes to UTF-8; every byte has a character, so this cannot fail.
std::string Cp1252ToUtf8(std::string_view bytes);

}  // namespace qlmdb
