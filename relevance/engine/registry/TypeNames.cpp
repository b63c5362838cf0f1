// Reading type names: the character set of atomic names, the split of a structured name into
// tag and member list, the parenthesis-aware searches and the member iterator.
#include "relevance/engine/registry/TypeNames.h"

#include "relevance/engine/registry/TypeNameErrors.h"

#include <cstddef>

namespace {

constexpr ByteSet atomicTypeNameCharacters =
    ByteSet::Of(" _") | ByteSet::Range('0', '9') | ByteSet::Range('a', 'z');

// The range [begin, end), or the empty range at `begin` when end lies before it.
ConstData Between(const std::uint8_t* begin, const std::uint8_t* end) {
    return ConstData(begin, end < begin ? begin : end);
}

// Whether the separator ", " lies at byte offset `offset` of `text`.
bool SeparatorAt(ConstData text, std::ptrdiff_t offset) {
    return offset >= 0 && offset + 2 <= static_cast<std::ptrdiff_t>(text.Size()) &&
           text.Start()[offset] == ',' && text.Start()[offset + 1] == ' ';
}

} // namespace

const ByteSet& CharactersAllowedInAtomicTypeName() {
    return atomicTypeNameCharacters;
}

bool IsAtomicTypeName(ConstData name) {
    if (name.IsEmpty()) return true;
    return atomicTypeNameCharacters.ContainsAll(name) && name.Start()[0] != ' ' &&
           name.End()[-1] != ' ';
}

bool IsStructuredTypeName(ConstData name) {
    return !name.IsEmpty() && name.End()[-1] == ')';
}

StructuredTypeNameInfo::StructuredTypeNameInfo(ConstData name) {
    const std::uint32_t openOffset = name.PositionOf(std::uint8_t{'('});
    const std::uint8_t* open =
        name.begin() + (openOffset == ConstData::notFound ? name.Size() : openOffset);
    tag = Between(name.begin(), open);
    const std::uint8_t* end = name.begin() + name.Size();
    if (end - open < 4) throw BadStructuredTypeName();
    if (open[1] != ' ' || end[-1] != ')' || end[-2] != ' ') throw BadStructuredTypeName();
    memberList = Between(open + 2, end - 2);
}

const std::uint8_t* FindOutsideParentheses(ConstData text, std::uint8_t c) {
    std::uint32_t depth = 0;
    for (const std::uint8_t* p = text.begin(); p != text.end(); ++p) {
        if (depth == 0 && *p == c) return p;
        if (*p == '(') {
            ++depth;
        } else if (*p == ')') {
            if (depth == 0) throw MismatchedParentheses();
            --depth;
        }
    }
    if (depth != 0) throw MismatchedParentheses();
    return text.end();
}

const std::uint8_t* ReverseFindOutsideParentheses(ConstData text, std::uint8_t c) {
    std::uint32_t depth = 0;
    for (const std::uint8_t* p = text.end(); p != text.begin(); --p) {
        const std::uint8_t byte = p[-1];
        if (depth == 0 && byte == c) return p;
        if (byte == ')') {
            ++depth;
        } else if (byte == '(') {
            if (depth == 0) throw MismatchedParentheses();
            --depth;
        }
    }
    if (depth != 0) throw MismatchedParentheses();
    return text.begin();
}

ConstData FirstType(ConstData list) {
    const std::uint8_t* comma = FindOutsideParentheses(list, ',');
    if (comma == list.end()) return ConstData(list.begin(), list.end());
    if (comma + 1 == list.end() || comma[1] != ' ') throw BadTypeList();
    return ConstData(list.begin(), comma);
}

ConstData LastType(ConstData list) {
    const std::uint8_t* afterComma = ReverseFindOutsideParentheses(list, ',');
    if (afterComma == list.begin()) return ConstData(list.begin(), list.end());
    if (afterComma == list.end() || *afterComma != ' ') throw BadTypeList();
    return ConstData(afterComma + 1, list.end());
}

MemberTypeIterator& MemberTypeIterator::operator++() {
    const std::uint8_t* listEnd = list.begin() + list.Size();
    if (member.End() == listEnd || (member.IsEmpty() && member.Start() == listEnd)) {
        member = ConstData(listEnd, listEnd);
    } else if (AtListStart()) {
        member = FirstType(list);
    } else {
        if (!SeparatorAt(list, member.End() - list.begin())) throw BadTypeList();
        member = FirstType(Between(member.End() + 2, listEnd));
    }
    return *this;
}

MemberTypeIterator& MemberTypeIterator::operator--() {
    const std::uint8_t* listStart = list.begin();
    if (member.Start() == listStart) {
        member = ConstData(listStart, listStart);
    } else if (AtListEnd()) {
        member = LastType(list);
    } else {
        if (!SeparatorAt(list, member.Start() - listStart - 2)) throw BadTypeList();
        member = LastType(Between(listStart, member.Start() - 2));
    }
    return *this;
}

MemberTypeIterator TypeListBegin(ConstData list) {
    return MemberTypeIterator(list, FirstType(list));
}
