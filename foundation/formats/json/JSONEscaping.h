// Escaping text for use between the double quotes of a JSON string. The unsafe bytes are 00-1F,
// the double quote, the single quote, the slash, the backslash and 7F; they are written as \b,
// \t, \n, \f, \r, \", \\ or \u00xx (two lowercase hexadecimal digits). Every other byte, 80-FF
// included, passes unchanged: UTF-8 stays UTF-8 and invalid UTF-8 stays invalid.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/UTextReceiver.h"

#include <cstdint>

// Whether a byte must be escaped inside a JSON string.
struct UnsafeJSONCharacter {
    static constexpr ByteSet unsafe = ByteSet::Range(0x00, 0x1F) | ByteSet::Of("\"'/\\\x7F");
    constexpr bool operator()(std::uint8_t byte) const { return unsafe.Contains(byte); }
};

// Text already escaped for use between the quotes of a JSON string.
class JSONEncodedString {
public:
    explicit JSONEncodedString(AutoUString<UTF8> text) : text_(std::move(text)) {}
    UStringRef<UTF8> Ref() const { return text_.Ref(); }
    // The text, by transfer.
    AutoUString<UTF8> Release() { return std::move(text_); }

private:
    AutoUString<UTF8> text_;
};

// Writes the escaped form of `text` to `out`, without quotes: each run of safe bytes with one
// Receive, each escape with another.
void WriteJSONString(const UStringRef<UTF8>& text, UTextReceiver<UTF8>& out);

// A text receiver that escapes everything it receives into its target. Start and ReceiveEnd are
// passed on.
class JSONEscaper : public UTextReceiver<UTF8> {
public:
    JSONEscaper() = default;
    // Chooses the target; returns the escaper as a text receiver.
    UTextReceiver<UTF8>& operator()(UTextReceiver<UTF8>& target);

    // Each throws StreamTargetNotSet when no target has been chosen.
    void Start(const UTF8& tag) override;
    void Receive(ConstArrayOf<std::uint8_t> units) override;
    void ReceiveEnd() override;

private:
    UTextReceiver<UTF8>& Target() const;

    UTextReceiver<UTF8>* target_ = nullptr;
};

// The escaped form of the text.
JSONEncodedString EscapeJSON(const UStringRef<UTF8>& text);
// The same escaped form, as plain UTF-8 text.
AutoUString<UTF8> EscapeJavascriptString(const UStringRef<UTF8>& text);
