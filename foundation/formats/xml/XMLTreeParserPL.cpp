// XMLTreeParserPL: tree building from the reader's events.
#include "foundation/formats/xml/XMLTreeParserPL.h"

#include "foundation/formats/xml/XMLErrors.h"

// Feeds the reader's events into the kept tree along open_, which lasts from one Parse to the next
// so that a document can arrive in pieces. An exception of any kind empties open_ before it is
// passed on, so the next start tag goes to root_ again.
void XMLTreeParserPL::Parse(const UStringRef<UTF8>& text) {
    try {
        SimpleXMLParserPL::Parse(text);
    } catch (...) {
        Reset();
        throw;
    }
}

void XMLTreeParserPL::StartElement(const UStringRef<UTF8>& name,
                                   const XMLAttributePointers& attributes) {
    if (open_.empty()) {
        root_.Reset(name, attributes);
        open_.push_back(&root_);
        return;
    }
    if (open_.size() >= maximumXMLNestingDepth) throw XMLNestingTooDeep();
    open_.push_back(&open_.back()->AddChildElement(name, attributes));
}

void XMLTreeParserPL::EndElement(const UStringRef<UTF8>& /*name*/) {
    if (!open_.empty()) open_.pop_back();
}

void XMLTreeParserPL::Characters(const UStringRef<UTF8>& text) {
    if (!open_.empty()) open_.back()->AppendText(text);
}
