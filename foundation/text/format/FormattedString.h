// FormattedString<N>: an effective format string together with the N sorted bindings made from
// its key, ready to render. Its iterators walk the effective format's segments and give each
// segment's rendered text; MakeUString renders a whole string or a run of segments.
#pragma once

#include "foundation/text/format/FormatBindings.h"
#include "foundation/text/format/UFormatIterator.h"
#include "foundation/text/strings/AutoUString.h"

#include <array>
#include <cstddef>
#include <span>

class FormattedStringIterator {
public:
    FormattedStringIterator(UFormatIterator segment,
                            std::span<const FormatParameterBinding> bindings)
        : segment_(segment), bindings_(bindings) {}

    const UFormatSegment& operator*() const { return *segment_; }
    const UFormatSegment* operator->() const { return segment_.operator->(); }
    FormattedStringIterator& operator++() {
        ++segment_;
        return *this;
    }
    bool AtEnd() const { return segment_.AtEnd(); }
    bool operator==(const FormattedStringIterator& other) const {
        return segment_ == other.segment_;
    }

    // The current segment's text: a literal as it stands, a placeholder's bound or predefined
    // value. Throws UndefinedFormatVariable or ImproperFormatVariableName for a placeholder that
    // has no value.
    UStringRef<UTF8> Value() const { return FormatSegmentValue(*segment_, bindings_); }

private:
    UFormatIterator segment_;
    std::span<const FormatParameterBinding> bindings_;
};

// The rendering of the segments from `first` up to `last` (or up to the end of the text, should
// `last` not lie ahead of `first`). Throws as the segments' values and the segmentation do;
// nothing is returned on failure.
AutoUString<UTF8> MakeUString(FormattedStringIterator first, const FormattedStringIterator& last);

template <std::size_t N>
class FormattedString {
public:
    // Binds `values` to the placeholders of `key` (MakeFormatParameterBindings) for rendering
    // `effectiveFormat`. The views must outlive this object.
    FormattedString(UStringRef<UTF8> key, UStringRef<UTF8> effectiveFormat,
                    const std::array<UStringRef<UTF8>, N>& values)
        : format_(effectiveFormat) {
        MakeFormatParameterBindings(key, values, bindings_);
    }

    UStringRef<UTF8> Format() const { return format_; }
    std::span<const FormatParameterBinding> Bindings() const { return bindings_; }

    // Throws BadFormatStringError when the first segment is an unterminated placeholder.
    FormattedStringIterator begin() const {
        return FormattedStringIterator(UFormatIterator(format_), bindings_);
    }
    FormattedStringIterator end() const {
        return FormattedStringIterator(UFormatIterator::End(format_), bindings_);
    }

private:
    UStringRef<UTF8> format_;
    std::array<FormatParameterBinding, N> bindings_{};
};

template <std::size_t N>
AutoUString<UTF8> MakeUString(const FormattedString<N>& text) {
    return MakeUString(text.begin(), text.end());
}
