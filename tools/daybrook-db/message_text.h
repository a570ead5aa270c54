// Outside text as the tool's messages show it: control characters escaped, so that a file or
// an argument cannot steer the terminal, break a log line or end a message at a zero byte,
// and values cut short, so that a whole patient text never lands in a log.
#pragma once

#include <string>
#include <string_view>

#include "corvane/printable.h"

namespace dbtool {

// Longest part of a value that a message shows, in characters.
inline constexpr std::size_t kShownValueChars = 32;

// The suite's escaping of control characters, shared with daybrook-report's messages.
using corvane::EscapeControls;

// A value for a message: its first kShownValueChars characters escaped, with "..." when
// there were more.
std::string ShownValue(std::string_view value);

// ShownValue in double quotes.
std::string QuotedValue(std::string_view value);

}  // namespace dbtool
