// Splitting text at a separator. The pieces are views into the text given; nothing is copied.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

#include <utility>
#include <vector>

// The pieces between the occurrences of `separator`, left to right. With `trim` each piece loses
// its leading and trailing ASCII white space; empty pieces are kept only with `keepEmpty`. An
// empty separator is never found, so the whole text is the one piece: the empty text gives one
// empty piece with `keepEmpty` and none without.
std::vector<UStringRef<UTF8>> Split(UStringRef<UTF8> text, UStringRef<UTF8> separator, bool trim,
                                    bool keepEmpty);
std::vector<UStringRef<UTF16>> Split(UStringRef<UTF16> text, UStringRef<UTF16> separator, bool trim,
                                     bool keepEmpty);
std::vector<UStringRef<UTF32>> Split(UStringRef<UTF32> text, UStringRef<UTF32> separator, bool trim,
                                     bool keepEmpty);

// The parts before and after the first occurrence of `separator`; two empty views when it does
// not occur or when either is empty.
std::pair<UStringRef<UTF8>, UStringRef<UTF8>> SplitPair(UStringRef<UTF8> text,
                                                        UStringRef<UTF8> separator);
std::pair<UStringRef<UTF16>, UStringRef<UTF16>> SplitPair(UStringRef<UTF16> text,
                                                          UStringRef<UTF16> separator);
std::pair<UStringRef<UTF32>, UStringRef<UTF32>> SplitPair(UStringRef<UTF32> text,
                                                          UStringRef<UTF32> separator);
