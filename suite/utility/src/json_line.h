// The flat JSON objects of the audit trail: one line, string and integer members only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::detail {

// Appends value as a JSON string: quotes, backslashes and control characters escaped, valid
// UTF-8 kept, any other byte written as the code point of the same number (\u00XX).
void AppendJsonString(std::string& out, std::string_view value);

// The members of a one-line flat JSON object, numbers as their texts; nullopt when line is
// anything else (nesting, arrays, floats, literals, trailing text).
std::optional<std::vector<std::pair<std::string, std::string>>> ParseFlatJson(
    std::string_view line);

}  // namespace corvane::detail
