// UTF-8 text for interfaces that take text in the local 8-bit code page: Convert between UTF-8
// strings and std::string holding local text, and MakeLocalString for NUL-terminated local text
// to hand to system calls. Conversion errors are the platform's (UnixLocal8Bit.h).
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoNullTerminated.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <concepts>
#include <string>

template <class To, class From>
To Convert(const From& from);

// UTF-8 text as a byte string in the local code page.
template <>
std::string Convert<std::string, UStringRef<UTF8>>(const UStringRef<UTF8>& text);
template <>
std::string Convert<std::string, AutoUString<UTF8>>(const AutoUString<UTF8>& text);
template <>
std::string Convert<std::string, CopiedUString<UTF8>>(const CopiedUString<UTF8>& text);
// The bytes of a string, taken as local text, converted to UTF-8.
template <>
AutoUString<UTF8> Convert<AutoUString<UTF8>, std::string>(const std::string& text);

// UTF-8 text converted to the local code page and NUL-terminated.
template <class E = UTF8>
requires std::same_as<E, UTF8> AutoNullTerminated<Local8Bit>
MakeLocalString(const UStringRef<E>& text) {
    return AutoNullTerminated<Local8Bit>(Transcode<Local8Bit, UTF8>(text), false);
}

template <class E = UTF8>
requires std::same_as<E, UTF8> AutoNullTerminated<Local8Bit>
MakeLocalString(const AutoUString<E>& text) {
    return MakeLocalString<UTF8>(text.Ref());
}

template <class E = UTF8>
requires std::same_as<E, UTF8> AutoNullTerminated<Local8Bit>
MakeLocalString(const CopiedUString<E>& text) {
    return MakeLocalString<UTF8>(text.Ref());
}
