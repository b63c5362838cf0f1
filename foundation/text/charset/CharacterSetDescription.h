// Human-readable descriptions of common character sets, shown in the daily log banner and in
// encoding error messages.
#pragma once

#include <string>

// The description of the set with exactly this (case-sensitive) standard name, for example
// "Kanji, windows-932" for "Shift_JIS"; an empty text when the table has no such name.
const std::string& GetIANACharacterSetDescription(const std::string& name);
