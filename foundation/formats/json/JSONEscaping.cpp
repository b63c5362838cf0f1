// The JSON string escaper: safe runs are forwarded whole, unsafe bytes replaced by their escapes.
#include "foundation/formats/json/JSONEscaping.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/strings/UStringBuilder.h"

namespace {

void Send(UTextReceiver<UTF8>& out, const std::uint8_t* begin, const std::uint8_t* end) {
    out.Receive(ConstArrayOf<std::uint8_t>(begin, end));
}

void SendEscape(UTextReceiver<UTF8>& out, std::uint8_t byte) {
    // This buffer lives only until the function returns, so a receiver that wants the bytes later
    // must copy them during Receive.
    std::uint8_t escape[6] = {'\\', 0, 0, 0, 0, 0};
    std::uint32_t length = 2;
    switch (byte) {
    case 0x08:
        escape[1] = 'b';
        break;
    case 0x09:
        escape[1] = 't';
        break;
    case 0x0A:
        escape[1] = 'n';
        break;
    case 0x0C:
        escape[1] = 'f';
        break;
    case 0x0D:
        escape[1] = 'r';
        break;
    case '"':
    case '\\':
        escape[1] = byte;
        break;
    default:
        escape[1] = 'u';
        escape[2] = '0';
        escape[3] = '0';
        escape[4] = Ascii::HexDigit(byte >> 4);
        escape[5] = Ascii::HexDigit(byte & 0x0F);
        length = 6;
        break;
    }
    Send(out, escape, escape + length);
}

// Runs the text through the same escaper that streams use, so both ways give the same result. No
// surrounding quotes are added.
AutoUString<UTF8> EscapeToString(const UStringRef<UTF8>& text) {
    UStringBuilder<UTF8> collector;
    JSONEscaper escaper;
    UTextReceiver<UTF8>& stream = escaper(collector);
    stream.Start(UTF8{});
    stream.Receive(ConstArrayOf<std::uint8_t>(text.begin(), text.end()));
    stream.ReceiveEnd();
    return collector.Finish();
}

} // namespace

// run marks the first byte not yet sent. For a"b the loop sends a, then \", and moves run to b,
// which goes out after the loop. Empty text sends nothing.
void WriteJSONString(const UStringRef<UTF8>& text, UTextReceiver<UTF8>& out) {
    constexpr UnsafeJSONCharacter isUnsafe;
    const std::uint8_t* run = text.begin();
    const std::uint8_t* end = run + text.SizeInUnits();
    for (const std::uint8_t* p = run; p != end; ++p) {
        if (!isUnsafe(*p)) continue;
        // Without this test, adjacent unsafe bytes would send empty pieces between their escapes.
        if (p != run) Send(out, run, p);
        SendEscape(out, *p);
        run = p + 1;
    }
    if (run != end) Send(out, run, end);
}

// Keeps just the address, so the target must outlive the streaming. The returned reference is this
// escaper, ready to be fed.
UTextReceiver<UTF8>& JSONEscaper::operator()(UTextReceiver<UTF8>& target) {
    target_ = &target;
    return *this;
}

UTextReceiver<UTF8>& JSONEscaper::Target() const {
    if (!target_) throw StreamTargetNotSet();
    return *target_;
}

void JSONEscaper::Start(const UTF8& tag) {
    Target().Start(tag);
}

// Each byte is judged alone and no state is carried over, so a text may be split between calls at
// any point, even inside a multi-byte character.
void JSONEscaper::Receive(ConstArrayOf<std::uint8_t> units) {
    WriteJSONString(UStringRef<UTF8>(units.begin(), units.end()), Target());
}

void JSONEscaper::ReceiveEnd() {
    Target().ReceiveEnd();
}

// The result type marks the text as already escaped, whereas EscapeJavascriptString returns the
// same characters as an ordinary string.
JSONEncodedString EscapeJSON(const UStringRef<UTF8>& text) {
    return JSONEncodedString(EscapeToString(text));
}

AutoUString<UTF8> EscapeJavascriptString(const UStringRef<UTF8>& text) {
    return EscapeToString(text);
}
