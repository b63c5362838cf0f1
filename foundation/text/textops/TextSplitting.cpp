// Splitting text: repeated forward searches for the separator, each piece cut as a view.
#include "foundation/text/textops/TextSplitting.h"

#include "foundation/text/textops/TextSearch.h"
#include "foundation/text/textops/TextTrimming.h"
#include "foundation/text/textops/TextUnits.h"

namespace {

template <class E>
std::vector<UStringRef<E>> SplitAt(UStringRef<E> text, UStringRef<E> separator, bool trim,
                                   bool keepEmpty) {
    std::vector<UStringRef<E>> pieces;
    const auto units = TextUnits::Of(text);
    const auto* const last = units.data() + units.size();
    UStringRef<E> rest = TextUnits::Slice(text, units.data(), last);
    for (;;) {
        const auto* const found = Find(rest, separator);
        UStringRef<E> piece = TextUnits::Slice(text, rest.begin(), found);
        if (trim) piece = TrimAsciiWhitespace(piece);
        if (keepEmpty || !piece.IsEmpty()) pieces.push_back(piece);
        if (found == last) return pieces;
        rest = TextUnits::Slice(text, found + separator.SizeInUnits(), last);
    }
}

template <class E>
std::pair<UStringRef<E>, UStringRef<E>> SplitInTwo(UStringRef<E> text, UStringRef<E> separator) {
    const auto* const found = Find(text, separator);
    if (found == text.end()) return {};
    return {TextUnits::Slice(text, text.begin(), found),
            TextUnits::Slice(text, found + separator.SizeInUnits(), text.end())};
}

} // namespace

std::vector<UStringRef<UTF8>> Split(UStringRef<UTF8> text, UStringRef<UTF8> separator, bool trim,
                                    bool keepEmpty) {
    return SplitAt(text, separator, trim, keepEmpty);
}
std::vector<UStringRef<UTF16>> Split(UStringRef<UTF16> text, UStringRef<UTF16> separator, bool trim,
                                     bool keepEmpty) {
    return SplitAt(text, separator, trim, keepEmpty);
}
std::vector<UStringRef<UTF32>> Split(UStringRef<UTF32> text, UStringRef<UTF32> separator, bool trim,
                                     bool keepEmpty) {
    return SplitAt(text, separator, trim, keepEmpty);
}

std::pair<UStringRef<UTF8>, UStringRef<UTF8>> SplitPair(UStringRef<UTF8> text,
                                                        UStringRef<UTF8> separator) {
    return SplitInTwo(text, separator);
}
std::pair<UStringRef<UTF16>, UStringRef<UTF16>> SplitPair(UStringRef<UTF16> text,
                                                          UStringRef<UTF16> separator) {
    return SplitInTwo(text, separator);
}
std::pair<UStringRef<UTF32>, UStringRef<UTF32>> SplitPair(UStringRef<UTF32> text,
                                                          UStringRef<UTF32> separator) {
    return SplitInTwo(text, separator);
}
