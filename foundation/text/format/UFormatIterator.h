// UFormatSegment and UFormatIterator: the segmentation of a format string into literal runs and
// `{name}` placeholders. Every `{` opens a placeholder whose name runs to the first `}` after it
// (the name may itself hold `{`); a `}` outside a placeholder is an ordinary byte. Segmentation
// is byte-wise, so multi-byte UTF-8 characters pass through untouched.
#pragma once

#include "foundation/core/textview/UStringRef.h"

class UFormatSegment {
public:
    UFormatSegment() = default;
    UFormatSegment(bool isVariable, UStringRef<UTF8> text) : isVariable_(isVariable), text_(text) {}

    // True for a placeholder.
    bool IsVariable() const { return isVariable_; }
    // A literal's bytes, or a placeholder's name without the braces.
    UStringRef<UTF8> Text() const { return text_; }

private:
    bool isVariable_ = false;
    UStringRef<UTF8> text_;
};

class UFormatIterator {
public:
    using Unit = UTF8::Unit;

    // Stands on the first segment of `format`; throws BadFormatStringError when that segment is
    // an unterminated placeholder.
    explicit UFormatIterator(UStringRef<UTF8> format);
    // The end iterator of `format`: it stands on the empty segment at the end of the text.
    static UFormatIterator End(UStringRef<UTF8> format);

    const UFormatSegment& operator*() const { return segment_; }
    const UFormatSegment* operator->() const { return &segment_; }
    // Moves to the next segment; throws BadFormatStringError when that one is an unterminated
    // placeholder. At the end, stays at the end.
    UFormatIterator& operator++();

    bool AtEnd() const { return current_ == format_.end(); }
    // Equal when they stand at the same position.
    bool operator==(const UFormatIterator& other) const { return current_ == other.current_; }

    // Computes the segment that begins at the current start, and the start after it.
    void GetNextSegment();

private:
    UFormatIterator(UStringRef<UTF8> format, const Unit* current);

    UStringRef<UTF8> format_;
    const Unit* current_;
    const Unit* next_;
    UFormatSegment segment_;
};
