// TupleStringBuilder: writes the text form of a tuple, its members separated by ", ". A member
// that could not be read back as one member is wrapped in parentheses and blanks: one holding a
// "," outside parentheses, unbalanced parentheses, or already beginning with "(" and ending with
// ")". Unmatched ")" get extra "(" in front and unclosed "(" extra ")" behind, so that every
// written member is balanced: "a, b" is written "( a, b )", "x)" "(( x) )", "(a" "( (a ))".
// TupleStringIterator reads the members back unchanged.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <string>

class TupleStringBuilder {
public:
    void Clear();
    // Appends ", " after an earlier member, then the member, wrapped when it needs to be.
    void AppendMember(const UStringRef<UTF8>& member);
    // Appends `opening` times "(" and a blank when there is any, the member, then a blank when
    // `closing` is not 0 and `closing` times ")".
    void AppendMemberText(unsigned long opening, const UStringRef<UTF8>& member,
                          unsigned long closing);

    bool HasMembers() const { return hasMembers; }
    const std::string& String() const { return text; }
    UStringRef<UTF8> Text() const { return EncodingCast<UStringRef<UTF8>>(text); }

private:
    bool hasMembers = false;
    std::string text;
};
