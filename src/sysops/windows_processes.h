// Windows and processes of other programs, by title and by executable name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tamblo {

// FindWindowA(NULL, title) (an empty title is an empty text), then one action.
void HideWindowByTitle(const Desktop& desktop, std::string_view title);
void ShowWindowByTitle(const Desktop& desktop, std::string_view title);
void MaximizeWindowByTitle(const Desktop& desktop, std::string_view title);
void MinimizeWindowByTitle(const Desktop& desktop, std::string_view title);

// True when some top-level window's title (its first kTitleBufferBytes - 1 bytes) contains
// `text`; the walk starts at the host window's level. Never true for "".
bool WindowTitleExists(const Desktop& desktop, WindowHandle host, std::string_view text);

// A running process whose executable file-name part, or whole executable
// text, equals `name` after ASCII upper-casing of both.
bool ProcessExists(const Desktop& desktop, std::string_view name);
// Terminates every matching process; the result is that of the last attempt.
bool KillProcessByName(const Desktop& desktop, std::string_view name);

bool PlayBeep(const Desktop& desktop, int32_t frequency, int32_t duration);

// The text after the last backslash or colon that is not the second byte
// of a double-byte character.
std::string_view FileNamePart(std::string_view text);
std::string AsciiUpper(std::string_view text);

}  // namespace tamblo
