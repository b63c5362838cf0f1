// The {name} formatter's call: UFormat (or UFixedFormat) on a format string, then `+` once per
// value, the whole passed to MakeUString:
//
//     MakeUString(UFormat(U8("{count} files in {folder}"), U8("{count} files in {folder}")) +
//                 Formatted(count) + folder)
//
// The values bind to the key's placeholders in the order they occur; the override context may
// have replaced the format string that is rendered by another (a translation) that uses the same
// names in any order. All of these are non-owning views: the texts must outlive the MakeUString
// call, which is the only step that validates and can fail.
#pragma once

#include "foundation/text/format/FormattedString.h"
#include "foundation/text/strings/AutoUString.h"

#include <array>
#include <cstddef>

class FormatOverrideContext;

// At most eight values can be attached to one call.
inline constexpr std::size_t maximumFormatArguments = 8;

template <std::size_t N>
requires(N <= maximumFormatArguments) struct FormatPlusArguments {
    // The format string as the caller wrote it: it names the values.
    UStringRef<UTF8> key;
    // The format string to render, after the override lookup.
    UStringRef<UTF8> effectiveFormat;
    std::array<UStringRef<UTF8>, N> values;
};

// The call for `key` rendered as the override of the global context (GlobalFormatOverrideContext)
// or, when no set overrides it, as `defaultText`. Callers pass the same text twice: a message's
// default wording is its key.
FormatPlusArguments<0> UFormat(const UStringRef<UTF8>& key, const UStringRef<UTF8>& defaultText);
// The same against `context`.
FormatPlusArguments<0> UFormat(const UStringRef<UTF8>& key, const UStringRef<UTF8>& defaultText,
                               const FormatOverrideContext& context);
// The call for a format string that no override may replace; `text` is NUL-terminated.
FormatPlusArguments<0> UFixedFormat(const char* text);

// The call with `value` attached after the values already there.
template <std::size_t N>
requires(N < maximumFormatArguments) FormatPlusArguments<N + 1>
operator+(const FormatPlusArguments<N>& call, UStringRef<UTF8> value) {
    FormatPlusArguments<N + 1> longer{call.key, call.effectiveFormat, {}};
    for (std::size_t i = 0; i < N; ++i)
        longer.values[i] = call.values[i];
    longer.values[N] = value;
    return longer;
}

// Binds the values to the key's placeholders, then renders the effective format. Errors of the
// key come first, in segment order, then those of the effective format (FormatErrors.h).
template <std::size_t N>
AutoUString<UTF8> MakeUString(const FormatPlusArguments<N>& call) {
    return MakeUString(FormattedString<N>(call.key, call.effectiveFormat, call.values));
}
