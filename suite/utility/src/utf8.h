// Well-formed UTF-8 in the suite's texts: the audit trail's JSON and the console's messages.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::detail {

// The length of the valid UTF-8 sequence at text[at], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t at);

}  // namespace corvane::detail
