// Trimmed strings, tuple items and tuple strings.
#include "relevance/inspectors/strings/TupleStrings.h"

#include "foundation/text/textops/TextTrimming.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <algorithm>

namespace {

// Past the last member: after it, or on the empty member at the very end of the text that a
// trailing ", " leaves, which is no member of its own.
bool Finished(const TupleStringIterator& members, const UStringRef<UTF8>& whole) {
    if (members.AtEnd()) return true;
    const UStringRef<UTF8> member = members.Member();
    return member.begin() == whole.end() && member.end() == whole.end();
}

} // namespace

inspector_string LeftTrimmedString(const inspector_string& text) {
    return UTF8ToInspectorString(TrimLeadingAsciiWhitespace(text.Text()));
}

inspector_string RightTrimmedString(const inspector_string& text) {
    return UTF8ToInspectorString(TrimTrailingAsciiWhitespace(text.Text()));
}

inspector_string TrimmedString(const inspector_string& text) {
    return UTF8ToInspectorString(TrimAsciiWhitespace(text.Text()));
}

integer IndexOf(const tuple_item& item) {
    return item.Index();
}

inspector_string StringOf(const tuple_item& item) {
    return item.String();
}

void TupleMemberIterator::Start(Of, const inspector_string& text) {
    members.reset();
    whole = text;
    nextIndex = 0;
    members.emplace(TupleStringBegin(whole.Text()));
}

bool TupleMemberIterator::Finished(Of, const inspector_string&) {
    return !members || ::Finished(*members, whole.Text());
}

tuple_item TupleMemberIterator::Take() {
    if (!members || ::Finished(*members, whole.Text())) throw NoSuchObject();
    const UStringRef<UTF8> member = members->Member();
    const integer index(nextIndex++);
    ++*members;
    return tuple_item(index, UTF8ToInspectorString(member));
}

tuple_item TupleItemIterator::Next(Of, const inspector_string&) {
    return Take();
}

inspector_string TupleStringItemIterator::Next(Of, const inspector_string&) {
    return Take().String();
}

inspector_string TupleStringItem(const integer& position, Of, const inspector_string& text) {
    if (position.Value() < 0) throw NoSuchObject();
    const UStringRef<UTF8> whole = text.Text();
    TupleStringIterator members = TupleStringBegin(whole);
    for (std::int64_t passed = 0; !Finished(members, whole) && passed < position.Value(); ++passed)
        ++members;
    if (Finished(members, whole)) throw NoSuchObject();
    return UTF8ToInspectorString(members.Member());
}

void tuple_string_concatenation::Initialize() {
    text = AutoUString<UTF8>();
    added = false;
}

void tuple_string_concatenation::TupleAdd(Of, const inspector_string& item) {
    if (added) text += U8(", ");
    const UStringRef<UTF8> bytes = item.Text();
    if (std::find(bytes.begin(), bytes.end(), ',') != bytes.end()) {
        text += U8("( ");
        text += bytes;
        text += U8(" )");
    } else {
        text += bytes;
    }
    added = true;
}

inspector_string tuple_string_concatenation::FirstFinal() {
    AutoUString<UTF8> result = std::move(text);
    text = AutoUString<UTF8>();
    return InspectorStringOver(std::move(result));
}

inspector_string tuple_string_concatenation::NextFinal() {
    throw NoSuchObject();
}
