// Small decisions of the program's X side that need no display: whether a client message to the
// hidden window asks for the action request dialog, and which characters the Athena text widgets
// count as parts of a word.
#pragma once

#include <cstddef>
#include <cwchar>

// The first four bytes of the message's data are "open"; the rest, the type and the format are
// not looked at.
bool IsShowActionRequestMessage(const char* data, std::size_t size);

// Whether the wide character, in its multibyte form in the current locale, starts with an
// upper-case or lower-case letter or a digit of the C library's classification; false for one
// the locale cannot write.
int IsWordCharacter(wchar_t character);
