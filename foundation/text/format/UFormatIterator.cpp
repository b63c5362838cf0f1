// Segmentation of format strings.
#include "foundation/text/format/UFormatIterator.h"

#include "foundation/text/format/FormatErrors.h"

#include <algorithm>

UFormatIterator::UFormatIterator(UStringRef<UTF8> format)
    : UFormatIterator(format, format.begin()) {
    GetNextSegment();
}

UFormatIterator::UFormatIterator(UStringRef<UTF8> format, const Unit* current)
    : format_(format.begin(), format.begin() + format.SizeInUnits()), current_(current),
      next_(current) {}

UFormatIterator UFormatIterator::End(UStringRef<UTF8> format) {
    UFormatIterator end(format, format.begin() + format.SizeInUnits());
    end.GetNextSegment();
    return end;
}

UFormatIterator& UFormatIterator::operator++() {
    current_ = next_;
    GetNextSegment();
    return *this;
}

void UFormatIterator::GetNextSegment() {
    const Unit* end = format_.end();
    if (current_ == end) {
        next_ = end;
        segment_ = UFormatSegment(false, UStringRef<UTF8>(end, end));
        return;
    }
    const Unit* open = std::find(current_, end, '{');
    if (open != current_) {
        next_ = open;
        segment_ = UFormatSegment(false, UStringRef<UTF8>(current_, open));
        return;
    }
    const Unit* close = std::find(open + 1, end, '}');
    if (close == end) throw BadFormatStringError();
    next_ = close + 1;
    segment_ = UFormatSegment(true, UStringRef<UTF8>(open + 1, close));
}
