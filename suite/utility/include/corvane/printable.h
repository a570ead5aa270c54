// Outside text (paths, options, stored values) as the suite's console messages show it:
// control characters escaped, so that a name or an argument cannot steer the terminal,
// break a log line or end a message at a zero byte.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// text with every control character (C0, DEL, the C1 range U+0080..U+009F) and every byte
// that is not part of well-formed UTF-8 written as \t, \n, \r or \xNN; the rest unchanged.
// With keepLineFeeds, a line feed stays one: a message's own line breaks.
std::string EscapeControls(std::string_view text, bool keepLineFeeds = false);

}  // namespace corvane
