// Writing tuple text: counting a member's parentheses decides whether and how it is wrapped.
#include "relevance/engine/registry/TupleStringBuilder.h"

void TupleStringBuilder::Clear() {
    hasMembers = false;
    text.clear();
}

void TupleStringBuilder::AppendMember(const UStringRef<UTF8>& member) {
    unsigned long depth = 0;
    unsigned long unmatched = 0;
    bool commaOutside = false;
    for (std::uint8_t byte : member) {
        // Only a comma at depth 0 would split the member on reading, so "f(a, b)" is written bare.
        if (byte == ',' && depth == 0) {
            commaOutside = true;
        } else if (byte == '(') {
            ++depth;
        } else if (byte == ')') {
            if (depth == 0)
                ++unmatched;
            else
                --depth;
        }
    }
    const unsigned long unclosed = depth;
    // Such a member may be balanced, but UnwrapMember would strip its own parentheses, so "(a)" is
    // written "( (a) )".
    const bool parenthesised =
        !member.IsEmpty() && member.begin()[0] == '(' && member.end()[-1] == ')';
    // Adds 0 or 1 to both counts. For "a)b(" unmatched, unclosed and wrap are all 1, so two
    // parentheses go on each side: "(( a)b( ))".
    const unsigned long wrap = commaOutside || unmatched != 0 || unclosed != 0 || parenthesised;
    if (hasMembers) text += ", ";
    AppendMemberText(unmatched + wrap, member, unclosed + wrap);
    hasMembers = true;
}

void TupleStringBuilder::AppendMemberText(unsigned long opening, const UStringRef<UTF8>& member,
                                          unsigned long closing) {
    text.append(opening, '(');
    if (opening != 0) text += ' ';
    text.append(reinterpret_cast<const char*>(member.begin()), member.SizeInUnits());
    if (closing != 0) text += ' ';
    text.append(closing, ')');
}
