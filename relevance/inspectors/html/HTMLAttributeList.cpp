// Collecting attributes.
#include "relevance/inspectors/html/HTMLAttributeList.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/html/HTMLEscaping.h"

// Gathers attributes in one buffer: Initialize must run before the first Collect, and FirstFinal
// returns pointers into the buffer, so its result must be used before the buffer changes.
void html_attribute_list_maker::Initialize() {
    bytes.Clear();
    started = false;
}

void html_attribute_list_maker::Collect(
    Of, const InspectorTuple2<inspector_string, inspector_string>& pair) {
    // The pairs (id, a) and (class, b) give id="a" class="b", with no blank at either end.
    if (started) bytes.Append(ConstData(" "));
    started = true;
    bytes.Append(pair.First().Bytes());
    bytes.Append(ConstData("=\""));
    bytes.Append(EscapedHTML(pair.Second()).Bytes());
    bytes.Append(ConstData("\""));
}

html_attribute_list html_attribute_list_maker::FirstFinal() {
    const ConstData all = bytes.Bytes();
    return html_attribute_list{all.begin(), all.end()};
}

html_attribute_list html_attribute_list_maker::NextFinal() {
    throw NoSuchObject();
}
