// XMLOutput: escaping, tabs and line splitting over the two sinks of the writers.
#include "foundation/formats/xml/XMLOutput.h"

#include "foundation/core/bytes/Ascii.h"

#include <algorithm>

namespace {

// Cuts text into pieces for a sink: PutEscaped, PutTabs and PutLines send their input through the
// virtual Put and PutLineBreak, which the two subclasses implement. Escaping is decided byte by
// byte, with ReplacementOf choosing the entities and asking NeedsReference about the other bytes.
// LineReceiverOutput also counts the units and breaks it has sent, because each break is reported
// with its position.
bool NeedsReference(std::uint8_t byte, XMLEscaping escaping) {
    const bool lineEnd = byte == '\r' || byte == '\n';
    switch (escaping) {
    case XMLEscaping::AttributeValue:
        return false;
    case XMLEscaping::LineAttributeValue:
        return lineEnd;
    case XMLEscaping::CharacterData:
        return Ascii::Control().Contains(byte) && byte != '\t' && !lineEnd;
    case XMLEscaping::LineCharacterData:
        // References are made per byte, not per character: the two UTF-8 bytes C3 A9 become &#xc3;
        // and &#xa9;.
        return byte >= 0x80 || lineEnd;
    }
    return false;
}

bool EscapesQuote(XMLEscaping escaping) {
    return escaping == XMLEscaping::AttributeValue || escaping == XMLEscaping::LineAttributeValue;
}

// What `byte` is written as, or the empty text when it is written as it is. A character
// reference ("&#x", two lowercase hexadecimal digits and ";") is made in `room`.
UStringRef<UTF8> ReplacementOf(std::uint8_t byte, XMLEscaping escaping, UTF8::Unit (&room)[6]) {
    switch (byte) {
    case '&':
        return U8("&amp;");
    case '<':
        return U8("&lt;");
    case '>':
        return U8("&gt;");
    case '"':
        return EscapesQuote(escaping) ? U8("&quot;") : UStringRef<UTF8>();
    default:
        break;
    }
    if (!NeedsReference(byte, escaping)) return {};
    room[0] = '&';
    room[1] = '#';
    room[2] = 'x';
    room[3] = Ascii::HexDigit(byte >> 4);
    room[4] = Ascii::HexDigit(byte & 0x0F);
    room[5] = ';';
    // The view points into the caller's room, so it must be written out before room is reused or
    // goes out of scope.
    return UStringRef<UTF8>(room, room + sizeof room);
}

} // namespace

void XMLOutput::PutTabs(std::size_t count) {
    static constexpr UTF8::Unit tabs[] = {'\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};
    // Full blocks of eight go out first, then the rest: 19 tabs are sent as 8, 8 and 3.
    while (count > 0) {
        const std::size_t now = std::min(count, sizeof tabs);
        Put(UStringRef<UTF8>(tabs, tabs + now));
        count -= now;
    }
}

void XMLOutput::PutEscaped(const UStringRef<UTF8>& text, XMLEscaping escaping) {
    const UTF8::Unit* run = text.begin();
    const UTF8::Unit* end = text.begin() + text.SizeInUnits();
    for (const UTF8::Unit* byte = run; byte != end; ++byte) {
        UTF8::Unit room[6];
        const UStringRef<UTF8> replacement = ReplacementOf(*byte, escaping, room);
        if (replacement.IsEmpty()) continue;
        // The pending run goes out before the replacement to keep the order: a<b is sent as a,
        // &lt; and b.
        if (run != byte) Put(UStringRef<UTF8>(run, byte));
        Put(replacement);
        run = byte + 1;
    }
    if (run != end) Put(UStringRef<UTF8>(run, end));
}

void XMLOutput::PutLines(const UStringRef<UTF8>& text) {
    const UTF8::Unit* line = text.begin();
    const UTF8::Unit* end = text.begin() + text.SizeInUnits();
    for (const UTF8::Unit* byte = line; byte != end; ++byte) {
        if (*byte != '\r' && *byte != '\n') continue;
        if (line != byte) Put(UStringRef<UTF8>(line, byte));
        PutLineBreak();
        // Skipping the LF of a CR LF makes the pair one break. The end is tested first, since a CR
        // may be the last byte.
        if (*byte == '\r' && byte + 1 != end && byte[1] == '\n') ++byte;
        line = byte + 1;
    }
    if (line != end) Put(UStringRef<UTF8>(line, end));
}

void TextReceiverOutput::Put(const UStringRef<UTF8>& text) {
    // A receiver takes at most 2^32 - 1 units per call.
    constexpr std::size_t largestPiece = 0x40000000;
    const UTF8::Unit* piece = text.begin();
    std::size_t left = text.SizeInUnits();
    while (left > 0) {
        const std::size_t now = std::min(left, largestPiece);
        receiver_.Receive(ConstArrayOf<UTF8::Unit>(piece, piece + now));
        piece += now;
        left -= now;
    }
}

void TextReceiverOutput::PutLineBreak() {
    Put(U8("\n"));
}

void LineReceiverOutput::Start() {
    position_ = 0;
    receiver_.Start(0);
}

void LineReceiverOutput::Put(const UStringRef<UTF8>& text) {
    if (text.IsEmpty()) return;
    receiver_.Receive(text);
    position_ += text.SizeInUnits();
}

void LineReceiverOutput::PutLineBreak() {
    // A break takes one position: after abc from position 0 the range is 3 to 4, and the next text
    // begins at 4.
    receiver_.ReceiveLineBreak(Range<std::uint64_t>{position_, position_ + 1});
    ++position_;
}
