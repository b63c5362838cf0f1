// Building new text from old: concatenation, joining a sequence with a separator, and replacing
// every occurrence of a pattern. Results are new AutoUString values; where the final length is
// known in advance the text is allocated once.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/UStringBuilder.h"
#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/textops/TextUnits.h"

#include <concepts>
#include <set>
#include <type_traits>
#include <vector>

// The encodings that Join builds.
template <class E>
concept UnicodeTextEncoding =
    std::same_as<E, UTF8> || std::same_as<E, UTF16> || std::same_as<E, UTF32>;

// `a` followed by `b`, with the tag of `a`, allocated once.
template <class E>
AutoUString<E> operator+(UStringRef<E> a, UStringRef<E> b) {
    UStringBuilder<E> builder(TextUnits::CapacityHint(a.SizeInUnits() + b.SizeInUnits()));
    builder.Start(a.Encoding());
    TextUnits::Send(builder, a);
    TextUnits::Send(builder, b);
    builder.ReceiveEnd();
    return builder.Finish();
}

// The elements in order (for sets: ascending) with `separator` between consecutive ones; the
// empty text for an empty sequence. The text is allocated once.
template <class E>
requires UnicodeTextEncoding<E> AutoUString<E> Join(const std::vector<UStringRef<E>>& sequence,
                                                    std::type_identity_t<UStringRef<E>> separator);
template <class E>
requires UnicodeTextEncoding<E> AutoUString<E> Join(const std::set<UStringRef<E>>& sequence,
                                                    std::type_identity_t<UStringRef<E>> separator);
template <class E>
requires UnicodeTextEncoding<E> AutoUString<E> Join(const std::vector<CopiedUString<E>>& sequence,
                                                    std::type_identity_t<UStringRef<E>> separator);
template <class E>
requires UnicodeTextEncoding<E> AutoUString<E> Join(const std::set<CopiedUString<E>>& sequence,
                                                    std::type_identity_t<UStringRef<E>> separator);

// `text` with every occurrence of `pattern`, found left to right without overlap, replaced by
// `replacement`. An empty pattern is never found: the result is a copy of `text`.
AutoUString<UTF8> Replace(UStringRef<UTF8> text, UStringRef<UTF8> pattern,
                          UStringRef<UTF8> replacement);
AutoUString<UTF16> Replace(UStringRef<UTF16> text, UStringRef<UTF16> pattern,
                           UStringRef<UTF16> replacement);
AutoUString<UTF32> Replace(UStringRef<UTF32> text, UStringRef<UTF32> pattern,
                           UStringRef<UTF32> replacement);
