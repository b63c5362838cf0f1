// Strings read and written as the text form of a relevance tuple: members separated by a comma
// and a blank, a member that holds a comma written wrapped in "( " and " )". The trims that drop
// ASCII white space (tab, line feed, carriage return, blank) from the ends of a string live here
// too.
//
// Reading uses the engine's tuple-string iterator, which raises BadTupleString for a comma
// outside parentheses that is not followed by a blank and MismatchedParentheses for unbalanced
// parentheses. The item iterators move on to the following member before they hand out the
// current one, so a malformed member fails the item before it.
#pragma once

#include "foundation/text/strings/AutoUString.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/TupleStringIterator.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>
#include <optional>

inspector_string LeftTrimmedString(const inspector_string& text);
inspector_string RightTrimmedString(const inspector_string& text);
inspector_string TrimmedString(const inspector_string& text);

// The relevance "tuple item": a member of a tuple text with its 0-based position.
class tuple_item {
public:
    static constexpr const char* inspectorTypeName = "tuple item";

    tuple_item(const integer& index, const inspector_string& string)
        : index(index), string(string) {}

    const integer& Index() const { return index; }
    const inspector_string& String() const { return string; }

private:
    integer index;
    inspector_string string;
};

integer IndexOf(const tuple_item& item);
inspector_string StringOf(const tuple_item& item);

// The members of a tuple text, in order. The state keeps its own copy of the text, whose bytes
// the tuple-string iterator points into.
class TupleMemberIterator {
public:
    void Start(Of, const inspector_string& text);
    bool Finished(Of, const inspector_string& text);

protected:
    // The current member and its position; the iterator moves on first.
    tuple_item Take();

private:
    inspector_string whole;
    std::optional<TupleStringIterator> members;
    std::int64_t nextIndex = 0;
};

// "tuple items": each member with its position.
class TupleItemIterator : public TupleMemberIterator {
public:
    tuple_item Next(Of, const inspector_string& text);
};

// "tuple string items": each member's text.
class TupleStringItemIterator : public TupleMemberIterator {
public:
    inspector_string Next(Of, const inspector_string& text);
};

// The member at a 0-based position. NoSuchObject for a position past the last member and for a
// negative position. Members after the position are not read.
inspector_string TupleStringItem(const integer& position, Of, const inspector_string& text);

// "tuple string": the strings of a plural expression joined with ", ", each string that holds a
// comma wrapped as "( " string " )". No strings give the empty string.
class tuple_string_concatenation {
public:
    void Initialize();
    void TupleAdd(Of, const inspector_string& text);
    inspector_string FirstFinal();
    inspector_string NextFinal();

private:
    AutoUString<UTF8> text;
    bool added = false;
};
