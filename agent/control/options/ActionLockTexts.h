// The action lock's words (ActionVocabulary.h) as byte views, for the readers and writers of the
// options and the action scripts that handle their texts as std::string_view.
#pragma once

#include "relevance/inspectors/actions/ActionVocabulary.h"

#include <string_view>

inline std::string_view LockWord(const UStringRef<UTF8>& word) {
    return std::string_view(reinterpret_cast<const char*>(word.begin()), word.SizeInUnits());
}
