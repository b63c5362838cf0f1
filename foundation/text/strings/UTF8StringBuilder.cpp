// UTF8StringBuilder: appends and replacements on the byte vector.
#include "foundation/text/strings/UTF8StringBuilder.h"

#include <functional>

namespace {

// Grows one byte vector and lends it out as pointer views. Assignment and append both accept a
// view into that same vector, because the bytes concerned are copied out before the vector
// changes.
std::vector<UTF8::Unit> CopyOf(UStringRef<UTF8> text) {
    return std::vector<UTF8::Unit>(text.begin(), text.begin() + text.SizeInUnits());
}

} // namespace

UTF8StringBuilder::UTF8StringBuilder(UStringRef<UTF8> text) : bytes_(CopyOf(text)) {}

UTF8StringBuilder& UTF8StringBuilder::operator=(UStringRef<UTF8> text) {
    bytes_ = CopyOf(text);
    return *this;
}

UTF8StringBuilder& UTF8StringBuilder::operator+=(UStringRef<UTF8> text) {
    if (text.IsEmpty()) return *this;
    // std::less orders pointers into unrelated arrays too, which a plain < does not guarantee.
    // Testing the start alone suffices: a non-empty view of this vector begins before its end.
    const std::less<const UTF8::Unit*> below;
    const bool ownBytes =
        !below(text.begin(), bytes_.data()) && below(text.begin(), bytes_.data() + bytes_.size());
    if (ownBytes) {
        // Growing the vector would move the bytes the view points at.
        const std::vector<UTF8::Unit> copy = CopyOf(text);
        bytes_.insert(bytes_.end(), copy.begin(), copy.end());
    } else {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    return *this;
}

UStringRef<UTF8> UTF8StringBuilder::Ref() const noexcept {
    return UStringRef<UTF8>(bytes_.data(), bytes_.data() + bytes_.size());
}
