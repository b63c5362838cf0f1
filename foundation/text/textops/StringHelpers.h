// Sub-views of text by position. Middle cuts a view between two pointers of a UTF-8 text;
// StringHelpers gives an owning string the position-based look-ups (substr, find) that code
// written against standard strings expects, answering with views and offsets in code units.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/textops/TextSearch.h"

#include <algorithm>
#include <cstddef>
#include <utility>

// The view first .. last of `text`, with its tag. Unchecked: both pointers must lie in `text`.
inline UStringRef<UTF8> Middle(UStringRef<UTF8> text, const UTF8::Unit* first,
                               const UTF8::Unit* last) {
    return UStringRef<UTF8>(text.Encoding(), first, last);
}

// Position-based look-ups on a string S (AutoUString<UTF8>, CopiedUString<UTF8>, ...) that the
// helper refers to; the string must outlive the helper, and views it returns are valid while the
// string is unchanged.
template <class S>
class StringHelpers {
public:
    using View = decltype(std::declval<const S&>().Ref());
    // As a count: up to the end. As a result: not found.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit StringHelpers(const S& text) : text_(text) {}

    // `count` units from `pos` on, or up to the end when `count` is npos or reaches past it;
    // empty when the text is empty or `pos` lies beyond its end.
    View substr(std::size_t pos, std::size_t count = npos) const {
        const View text = text_.Ref();
        const std::size_t size = text.SizeInUnits();
        if (pos > size) return View();
        const auto first = text.begin() + pos;
        return View(text.Encoding(), first, first + std::min(count, size - pos));
    }

    // The offset of the first occurrence, at or after `position`, of the first `count` units of
    // `pattern` (all of them when `count` is npos or larger); 0 for an empty pattern; npos when
    // there is none or `position` lies beyond the text.
    std::size_t find(View pattern, std::size_t position = 0, std::size_t count = npos) const {
        const std::size_t wanted = std::min(count, pattern.SizeInUnits());
        if (wanted == 0) return 0;
        const View tail = substr(position);
        const View prefix(pattern.Encoding(), pattern.begin(), pattern.begin() + wanted);
        const auto found = Find(tail, prefix);
        if (found == tail.end()) return npos;
        return static_cast<std::size_t>(found - text_.Ref().begin());
    }

private:
    const S& text_;
};
