// Binding the values of a format call to the placeholder names of its key, and looking names up
// while rendering. A binding is a (name, value) pair of views; a call's bindings are kept sorted
// (TextPairs.h) and searched by name. Names that begin with `_` are reserved: they refer to the
// predefined bindings below and consume no value.
#pragma once

#include "foundation/text/format/TextPairs.h"
#include "foundation/text/format/UFormatIterator.h"

#include <span>

using FormatParameterBinding = TextPair;

// The reserved names and their texts, sorted by name: _cbrace "}", _cr CR, _crlf CR LF, _lf LF,
// _obrace "{", _tab TAB. They let a format string hold a literal `{`, a tab or a line break and
// still fit on one line of an override file.
std::span<const FormatParameterBinding> PredefinedBindings();

// Validates a placeholder name of a key: an empty name throws ImproperFormatVariableName; a
// reserved name must be predefined, else UndefinedFormatVariable; in any other name every byte
// after the first must be an ASCII letter, digit or `_`, else ImproperFormatVariableName.
void CheckFormatVariableName(UStringRef<UTF8> name);

// True when the name begins with `_`; throws ImproperFormatVariableName for an empty name.
bool IsFormatVariableNameReserved(UStringRef<UTF8> name);

// The value bound to `name` in sorted `bindings` (the lowest-sorting one when the name is bound
// several times); throws UndefinedFormatVariable when the name is not bound.
UStringRef<UTF8> VariableValue(UStringRef<UTF8> name,
                               std::span<const FormatParameterBinding> bindings);

// A reserved name's predefined text, or any other name's value in `bindings`.
UStringRef<UTF8> FormatExpressionValue(UStringRef<UTF8> name,
                                       std::span<const FormatParameterBinding> bindings);

// A literal segment's text, or the value of a placeholder segment.
UStringRef<UTF8> FormatSegmentValue(const UFormatSegment& segment,
                                    std::span<const FormatParameterBinding> bindings);

// Binds `values`, in order, to the argument placeholders of `key` in the order they occur (a name
// that occurs k times takes k values), then sorts the bindings. Every placeholder name is checked
// (CheckFormatVariableName); too few values throw TooManyFormatArguments, values left over
// TooFewFormatArguments. `bindings` must have room for one binding per value, else DataOverflow.
// Only the first values.size() bindings are written.
void MakeFormatParameterBindings(UStringRef<UTF8> key, std::span<const UStringRef<UTF8>> values,
                                 std::span<FormatParameterBinding> bindings);
