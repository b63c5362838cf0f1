// TupleStringIterator: reads the members of a tuple's text form as TupleStringBuilder writes
// them. Each member is found "wrapped" (as written) and unwrapped (as it was given to the
// builder). Besides the members the iterator has two positions: before the first member and
// after the last. An empty text has no members.
//
// Failures: BadTupleString for a separator other than ", " or a badly wrapped member;
// MismatchedParentheses (from the parenthesis-aware search) for unbalanced parentheses.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"

class BadTupleString : public DebuggableException {
public:
    BadTupleString() = default;
    BadTupleString(const BadTupleString&) = default;
    ~BadTupleString() override;
};

// The first member as written: up to the first "," outside parentheses, which must be followed
// by a blank; the whole text when there is none.
UStringRef<UTF8> FirstWrappedMember(const UStringRef<UTF8>& text);
// The last member as written: after the last ", " outside parentheses; the whole text when there
// is no ",".
UStringRef<UTF8> LastWrappedMember(const UStringRef<UTF8>& text);
// A member as written, unwrapped: one that does not both begin with "(" and end with ")" is
// returned as it is; otherwise the leading "(" and trailing ")" go, and what remains must begin
// and end with a blank, which go too.
UStringRef<UTF8> UnwrapMember(const UStringRef<UTF8>& wrapped);

class TupleStringIterator {
public:
    // At the member `wrapped`, a range of `whole` as FirstWrappedMember or LastWrappedMember
    // give it.
    TupleStringIterator(const UStringRef<UTF8>& whole, const UStringRef<UTF8>& wrapped);

    bool AtEnd() const { return position == Position::afterLast; }
    bool AtStart() const { return position == Position::beforeFirst; }
    // The current member as written and as it was given to the builder; empty at either end.
    UStringRef<UTF8> WrappedMember() const { return wrapped; }
    UStringRef<UTF8> Member() const { return unwrapped; }

    TupleStringIterator& operator++();
    TupleStringIterator& operator--();

private:
    enum class Position { beforeFirst, member, afterLast };

    void MoveTo(UStringRef<UTF8> member);
    void MoveTo(Position end);

    UStringRef<UTF8> whole;
    UStringRef<UTF8> wrapped;
    UStringRef<UTF8> unwrapped;
    Position position = Position::member;
};

// The iterator at the first member of `whole` (after the last one for an empty text).
TupleStringIterator TupleStringBegin(const UStringRef<UTF8>& whole);
