// XMLWriter: layout, tags and content.
#include "foundation/formats/xml/XMLWriter.h"

#include "foundation/text/textops/TextSearch.h"

#include <utility>

// Writes a document straight to the output as the calls come in, keeping just the names of the
// open elements and a state that tells what was written last. A start tag is left without its
// closing bracket so that attributes can follow; the next element, content or end tag closes it.
// BeginDocument must come first, since it starts the output, and EndDocument closes what is still
// open and ends the output.
XMLWriter::XMLWriter(UTextReceiver<UTF8>& receiver, const XMLFormatStyle& style)
    : output_(receiver), style_(style) {}

XMLWriter& XMLWriter::BeginDocument(EncodingDeclaration declaration) {
    output_.Start();
    output_.Put(declaration == WithUTF8Encoding ? U8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
                                                : U8("<?xml version=\"1.0\"?>"));
    return *this;
}

XMLWriter& XMLWriter::BeginElement(const UStringRef<UTF8>& name) {
    CloseStartTag();
    if (style_.BreaksLines()) output_.PutLineBreak();
    // The new element is not yet in open_, so the size is its depth: 0 tabs for the root, 1 for
    // its children.
    if (style_.Indents()) output_.PutTabs(open_.size());
    output_.Put(U8("<"));
    output_.Put(name);
    open_.emplace_back(name);
    state_ = State::StartTagOpen;
    return *this;
}

XMLWriter& XMLWriter::BeginElement(const char* name) {
    return BeginElement(EncodingCast<UStringRef<UTF8>>(name));
}

XMLWriter& XMLWriter::AddAttribute(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) {
    // Nothing here looks at state_: attributes must come right after BeginElement, before any call
    // that closes the start tag.
    output_.Put(U8(" "));
    output_.Put(name);
    output_.Put(U8("=\""));
    output_.PutEscaped(value, XMLEscaping::AttributeValue);
    output_.Put(U8("\""));
    return *this;
}

XMLWriter& XMLWriter::AddAttribute(const char* name, const UStringRef<UTF8>& value) {
    return AddAttribute(EncodingCast<UStringRef<UTF8>>(name), value);
}

XMLWriter& XMLWriter::WriteString(const UStringRef<UTF8>& text) {
    BeginContent();
    output_.PutEscaped(text, XMLEscaping::CharacterData);
    state_ = State::CharacterData;
    return *this;
}

XMLWriter& XMLWriter::WriteCData(const UStringRef<UTF8>& text) {
    BeginContent();
    output_.Put(U8("<![CDATA["));
    // A "]]>" in the text would end the section early: the section is closed between its "]]"
    // and its ">", and a new one opened.
    const UTF8::Unit* piece = text.begin();
    const UTF8::Unit* end = text.begin() + text.SizeInUnits();
    for (;;) {
        const UTF8::Unit* marker = Find(UStringRef<UTF8>(piece, end), U8("]]>"));
        if (marker == end) break;
        output_.Put(UStringRef<UTF8>(piece, marker + 2));
        output_.Put(U8("]]><![CDATA["));
        // The next piece begins with the > of the marker, so the same marker is not found again:
        // a]]>b becomes one section with a]] and one with >b.
        piece = marker + 2;
    }
    output_.Put(UStringRef<UTF8>(piece, end));
    output_.Put(U8("]]>"));
    state_ = State::CharacterData;
    return *this;
}

XMLWriter& XMLWriter::EndElement() {
    CloseStartTag();
    if (open_.empty()) return *this;
    // An end tag gets its own line just after another end tag; after text it stays on the line, so
    // no white space is added to that text.
    if (state_ == State::EndTag) {
        if (style_.BreaksLines()) output_.PutLineBreak();
        if (style_.Indents()) output_.PutTabs(open_.size() - 1);
    }
    output_.Put(U8("</"));
    output_.Put(open_.back());
    output_.Put(U8(">"));
    open_.pop_back();
    state_ = State::EndTag;
    return *this;
}

XMLWriter& XMLWriter::WriteXMLElement(const XMLElement& element) {
    // An explicit stack of the elements being written and the index of the next child of each,
    // so that the depth of a tree costs heap, not call stack.
    std::vector<std::pair<const XMLElement*, std::size_t>> pending;
    const auto begin = [&](const XMLElement& next) {
        BeginElement(next.GetName());
        for (const auto& [name, value] : next.GetAttributes())
            AddAttribute(name, value);
        WriteString(next.GetValue());
        pending.emplace_back(&next, 0);
    };
    begin(element);
    while (!pending.empty()) {
        auto& [current, nextChild] = pending.back();
        if (nextChild == current->Children().size()) {
            EndElement();
            pending.pop_back();
            continue;
        }
        // The index is advanced before begin is called, because begin appends to pending and may
        // move its entries, which would leave current and nextChild dangling.
        const XMLElement& child = current->Children()[nextChild++];
        begin(child);
    }
    return *this;
}

XMLWriter& XMLWriter::EndDocument(EndDocumentStyle style) {
    while (!open_.empty())
        EndElement();
    if (style == FinalLineBreak) output_.PutLineBreak();
    output_.End();
    return *this;
}

void XMLWriter::CloseStartTag() {
    if (state_ != State::StartTagOpen) return;
    output_.Put(U8(">"));
    state_ = State::ContentBegun;
}

void XMLWriter::BeginContent() {
    CloseStartTag();
    // Content after a child's end tag starts on a new line, without tabs even in the indented
    // mode.
    if (state_ == State::EndTag && style_.BreaksLines()) output_.PutLineBreak();
}
