// StringUtils::escapeControlCharacters: showing names from outside in log lines and messages.
#pragma once

#include <string>

namespace StringUtils
{
/** Text from outside (an archive entry, a server) made safe to show in a log line or a message:
 *  control characters (C0, DEL and C1) and bytes that are not UTF-8 become "\xHH" (C1 characters
 *  encoded in UTF-8 become "\u00HH"), and a backslash becomes "\\", so that no terminal escape
 *  sequence reaches the terminal and the shown text maps back to exactly one name. Valid UTF-8
 *  above U+009F stays as it is. */
std::string escapeControlCharacters(const std::string& text);
} // namespace StringUtils
