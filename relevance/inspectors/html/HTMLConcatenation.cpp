// Joining html values.
#include "relevance/inspectors/html/HTMLConcatenation.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/html/HTMLEscaping.h"

namespace {

// Joins markup as a side effect of calls that mostly end in an exception: a stage appends to the
// shared buffer first and then throws NoSuchObject through NoValue, so the text survives the
// throw. FirstInitial has to run before the first item, as it clears what an earlier run left, and
// FirstFinal returns the result. The Next functions append nothing, so they cannot join an item a
// second time.
[[noreturn]] html_rope NoValue() {
    throw NoSuchObject();
}

} // namespace

void html_concatenation::AddRope(const rope& text) {
    bytes.Append(text);
}

void html_concatenation::AddItem(const rope& separator, const rope& item) {
    // A flag and not an empty buffer marks the first item: after an empty item the separator still
    // follows, so an empty item and b joined with a comma give ,b.
    if (started) AddRope(separator);
    started = true;
    AddRope(item);
}

html_rope html_concatenation::FirstInitial() {
    bytes.Clear();
    started = false;
    NoValue();
}

html_rope html_concatenation::NextInitial() {
    NoValue();
}

html_rope html_concatenation::First(Of, const html_rope& item) {
    AddRope(item);
    NoValue();
}

html_rope html_concatenation::Next(Of, const html_rope&) {
    NoValue();
}

html_rope html_concatenation::FirstHTMLOfHTML(const html_rope& separator, Of,
                                              const html_rope& item) {
    AddItem(separator, item);
    NoValue();
}

html_rope html_concatenation::NextHTMLOfHTML(const html_rope&, Of, const html_rope&) {
    NoValue();
}

html_rope html_concatenation::FirstHTMLOfString(const html_rope& separator, Of,
                                                const inspector_string& item) {
    AddItem(separator, AsHTML(item));
    NoValue();
}

html_rope html_concatenation::NextHTMLOfString(const html_rope&, Of, const inspector_string&) {
    NoValue();
}

html_rope html_concatenation::FirstStringOfHTML(const inspector_string& separator, Of,
                                                const html_rope& item) {
    AddItem(html_rope_of(separator), item);
    NoValue();
}

html_rope html_concatenation::NextStringOfHTML(const inspector_string&, Of, const html_rope&) {
    NoValue();
}

html_rope html_concatenation::FirstFinal() {
    return bytes.Markup();
}

html_rope html_concatenation::NextFinal() {
    NoValue();
}
