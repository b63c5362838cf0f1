// Reading tuple text: members are separated by ", " outside parentheses, and a wrapped member
// loses its parentheses and the blanks inside them.
#include "relevance/engine/registry/TupleStringIterator.h"

#include "foundation/text/errors/ExceptionCopier.h"
#include "relevance/engine/registry/TypeNames.h"

namespace {

const ExceptionCopierRegistration<BadTupleString> copier;

using Text = UStringRef<UTF8>;

ConstData Bytes(const Text& text) {
    return ConstData(text.begin(), text.end() < text.begin() ? text.begin() : text.end());
}

Text Range(const std::uint8_t* begin, const std::uint8_t* end) {
    return Text(begin, end < begin ? begin : end);
}

// The offset is signed because operator-- may ask for a place before the text. Both bounds are
// checked before either byte is read.
bool SeparatorAt(const Text& whole, std::ptrdiff_t offset) {
    return offset >= 0 && offset + 2 <= static_cast<std::ptrdiff_t>(whole.SizeInUnits()) &&
           whole.begin()[offset] == ',' && whole.begin()[offset + 1] == ' ';
}

} // namespace

BadTupleString::~BadTupleString() = default;

Text FirstWrappedMember(const Text& text) {
    const std::uint8_t* end = text.begin() + text.SizeInUnits();
    // The search gives the end when there is no such comma, and the whole text is then one member.
    // "a, b" gives "a"; "a,b" and "a," throw, since a blank must follow the comma.
    const std::uint8_t* comma = FindOutsideParentheses(Bytes(text), ',');
    if (comma == end) return Range(text.begin(), end);
    if (comma + 1 == end || comma[1] != ' ') throw BadTupleString();
    return Range(text.begin(), comma);
}

Text LastWrappedMember(const Text& text) {
    const std::uint8_t* end = text.begin() + text.SizeInUnits();
    // Points just past the last outer comma, or at the beginning when there is none. In "a, b"
    // that is offset 2, the blank, so the member starts at offset 3.
    const std::uint8_t* afterComma = ReverseFindOutsideParentheses(Bytes(text), ',');
    if (afterComma == text.begin()) return Range(text.begin(), end);
    if (afterComma == end || *afterComma != ' ') throw BadTupleString();
    return Range(afterComma + 1, end);
}

Text UnwrapMember(const Text& wrapped) {
    if (wrapped.IsEmpty() || wrapped.begin()[0] != '(' || wrapped.end()[-1] != ')') return wrapped;
    const std::uint8_t* begin = wrapped.begin();
    const std::uint8_t* end = wrapped.end();
    // The blank inside the wrapping stops each loop, which keeps the member's own parentheses: "((
    // x) )" is cut to " x) " and then to "x)".
    while (begin != end && *begin == '(')
        ++begin;
    while (end != begin && end[-1] == ')')
        --end;
    // Two separate blanks are required, so "(a)" and "( )" both throw.
    if (end - begin < 2 || *begin != ' ' || end[-1] != ' ') throw BadTupleString();
    return Range(begin + 1, end - 1);
}

TupleStringIterator::TupleStringIterator(const Text& whole, const Text& wrapped) : whole(whole) {
    MoveTo(wrapped);
}

void TupleStringIterator::MoveTo(Text member) {
    // Done first because it may throw; the iterator then still stands on its earlier member.
    unwrapped = UnwrapMember(member);
    wrapped = member;
    position = Position::member;
}

void TupleStringIterator::MoveTo(Position end) {
    // The ends are empty ranges at the edges of the whole text. An empty member can look the same,
    // so position tells them apart.
    const std::uint8_t* at =
        end == Position::afterLast ? whole.begin() + whole.SizeInUnits() : whole.begin();
    wrapped = unwrapped = Range(at, at);
    position = end;
}

TupleStringIterator& TupleStringIterator::operator++() {
    const std::uint8_t* wholeEnd = whole.begin() + whole.SizeInUnits();
    if (position == Position::afterLast) return *this;
    if (position == Position::beforeFirst) {
        // An empty text has no members, so a step from one end leads straight to the other.
        if (whole.IsEmpty())
            MoveTo(Position::afterLast);
        else
            MoveTo(FirstWrappedMember(whole));
        return *this;
    }
    // Measured on the wrapped member, whose range includes the parentheses that the unwrapped one
    // has lost.
    const std::uint8_t* memberEnd = wrapped.begin() + wrapped.SizeInUnits();
    if (memberEnd == wholeEnd) {
        MoveTo(Position::afterLast);
        return *this;
    }
    if (!SeparatorAt(whole, memberEnd - whole.begin())) throw BadTupleString();
    // Skips the comma and blank. After "a" in "a, " the remainder is empty, which counts as an
    // empty last member; the next step reaches the end.
    MoveTo(FirstWrappedMember(Range(memberEnd + 2, wholeEnd)));
    return *this;
}

TupleStringIterator& TupleStringIterator::operator--() {
    if (position == Position::beforeFirst) return *this;
    if (position == Position::afterLast) {
        if (whole.IsEmpty())
            MoveTo(Position::beforeFirst);
        else
            MoveTo(LastWrappedMember(whole));
        return *this;
    }
    if (wrapped.begin() == whole.begin()) {
        MoveTo(Position::beforeFirst);
        return *this;
    }
    if (!SeparatorAt(whole, wrapped.begin() - whole.begin() - 2)) throw BadTupleString();
    // Searches only the text before the separator: from "c" in "a, b, c" that is "a, b", whose
    // last member is "b".
    MoveTo(LastWrappedMember(Range(whole.begin(), wrapped.begin() - 2)));
    return *this;
}

TupleStringIterator TupleStringBegin(const Text& whole) {
    if (whole.IsEmpty()) {
        // Starts as an empty member that already reaches the end of the text, so the one increment
        // moves it to afterLast.
        TupleStringIterator end(whole, whole);
        ++end;
        return end;
    }
    return TupleStringIterator(whole, FirstWrappedMember(whole));
}
