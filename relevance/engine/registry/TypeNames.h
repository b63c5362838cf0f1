// The syntax of relevance type names, and reading them.
//
// An atomic name is empty (the world type) or made of blanks, digits, "_" and a-z, neither
// beginning nor ending with a blank: "integer", "time of day". A structured name is
//     tag "( " member list " )"
// where the tag (usually empty) is everything before the first "(" and the member list is one or
// more type names, atomic or structured, separated by ", ": the tuple of integer and string is
// "( integer, string )", and a member that is a tuple is written in place:
// "( integer, ( string, boolean ) )". The world type is never written as a member.
//
// The searches here skip parenthesised parts, so that the "," of an inner tuple is not taken for
// a separator of the outer list; the tuple-string reader uses them too.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/ConstData.h"

#include <cstdint>

// Blank, 0-9, "_" and a-z.
const ByteSet& CharactersAllowedInAtomicTypeName();

// True for the empty name; otherwise every byte allowed and no blank at either end.
bool IsAtomicTypeName(ConstData name);
// True when the name is not empty and ends with ")": the names that the registry sends to its
// structured lookup.
bool IsStructuredTypeName(ConstData name);

// The two parts of a structured name, as views into it.
class StructuredTypeNameInfo {
public:
    // Throws BadStructuredTypeName when fewer than four bytes run from the first "(" to the end,
    // or the "(" is not followed by a blank, or the name does not end with " )".
    explicit StructuredTypeNameInfo(ConstData name);

    ConstData Tag() const { return tag; }
    ConstData MemberList() const { return memberList; }

private:
    ConstData tag;
    ConstData memberList;
};

// The position of the first `c` outside parentheses; the end of the text when there is none.
// Throws MismatchedParentheses for a ")" without its "(" before the match, or for an unclosed
// "(" when the end is reached without a match. Searching for "(" finds the first one at depth 0.
const std::uint8_t* FindOutsideParentheses(ConstData text, std::uint8_t c);
// The mirror image, scanning from the end: the position just after the last `c` outside
// parentheses; the start of the text when there is none.
const std::uint8_t* ReverseFindOutsideParentheses(ConstData text, std::uint8_t c);

// The first and the last member of a member list; the whole list when it has one member. A ","
// separating members must be followed by a blank and must not end the list, else BadTypeList.
ConstData FirstType(ConstData list);
ConstData LastType(ConstData list);

// Walks the members of a list in both directions. Besides the members there are two positions:
// the empty range at the list's start (before the first member) and the empty range at its end
// (after the last).
class MemberTypeIterator {
public:
    // At `member`, a range of `list` (a member or one of the two empty ranges).
    MemberTypeIterator(ConstData list, ConstData member) : list(list), member(member) {}

    ConstData Member() const { return member; }
    ConstData List() const { return list; }
    bool AtListEnd() const { return member.Start() == list.End() && member.IsEmpty(); }
    bool AtListStart() const { return member.Start() == list.Start() && member.IsEmpty(); }

    // Throw BadTypeList when the members are not separated by ", ".
    MemberTypeIterator& operator++();
    MemberTypeIterator& operator--();

    friend bool operator==(const MemberTypeIterator& a, const MemberTypeIterator& b) {
        return a.member.Start() == b.member.Start() && a.member.End() == b.member.End();
    }

private:
    ConstData list;
    ConstData member;
};

// The iterator at the first member of `list`.
MemberTypeIterator TypeListBegin(ConstData list);
