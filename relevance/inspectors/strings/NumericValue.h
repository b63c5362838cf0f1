// "numeric value" of a string: the first run of ASCII decimal digits in the text, as an integer.
// Everything before the run (signs, blanks, letters, any other character) and after it is
// ignored, so the value is never negative.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Integer.h"

// NoSuchObject when the text has no digit, or when the run exceeds 9223372036854775807.
integer numeric_value_of(const inspector_string& text);
