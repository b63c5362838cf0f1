// inspector_string: the relevance "string" value, a view in characters into a shared UTF-8 body.
// Copies share the body instead of copying its bytes; the view (first and last character index,
// and the byte addresses of those characters) is found by counting characters when a view is
// made from indices alone, and is carried over as byte offsets by copies and by makers that know
// where their characters begin, so that neither costs more the further into the text they lie.
// Characters are counted by UTF-8 lead byte (CharLength), so a body cut inside a character
// still counts that character and no position lies behind the body's end.
//
// This is the engine's part of the string type: the value itself and the constructors that the
// engine needs (AsInspectorString, which brings text to Unicode NFC). The string vocabulary of
// the language (length, comparisons, casts) is registered by the string type's inspector file.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/ConstDataRope.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/SharedUString.h"

#include <cstddef>
#include <cstdint>

class inspector_string {
public:
    // The empty string.
    inspector_string();
    // A view of characters first..last (last excluded) of `body`, which it shares; indexes past
    // the body's last character stand for its end.
    inspector_string(const SharedUString<UTF8>& body, std::uint32_t first, std::uint32_t last);
    // The same view for a caller that knows the byte offsets in the body at which characters
    // `first` and `last` begin (what counting characters from the body's start would find).
    inspector_string(const SharedUString<UTF8>& body, std::uint32_t first, std::uint32_t last,
                     std::size_t firstByte, std::size_t lastByte);
    // The same, taking `body` over instead of sharing it.
    inspector_string(SharedUString<UTF8>&& body, std::uint32_t first, std::uint32_t last,
                     std::size_t firstByte, std::size_t lastByte);
    inspector_string(const inspector_string& other);
    inspector_string& operator=(const inspector_string& other);
    virtual ~inspector_string();

    // A plain string copy of this value; text-like types derived from it give their text.
    virtual inspector_string GetInspectorString() const;

    // The view's bytes.
    const std::uint8_t* begin() const { return viewBegin; }
    const std::uint8_t* End() const { return viewEnd; }
    UStringRef<UTF8> Text() const { return UStringRef<UTF8>(viewBegin, viewEnd); }
    ConstData Bytes() const { return ConstData(viewBegin, viewEnd); }
    // The view's character indexes in the body.
    std::uint32_t First() const { return first; }
    std::uint32_t Last() const { return last; }
    const SharedUString<UTF8>& Body() const { return body; }
    // The byte offsets of the view in the body.
    std::size_t FirstByte() const {
        return static_cast<std::size_t>(viewBegin - body.Ref().begin());
    }
    std::size_t LastByte() const { return static_cast<std::size_t>(viewEnd - body.Ref().begin()); }

private:
    void ComputeView();
    void PlaceView(std::size_t firstByte, std::size_t lastByte);

    SharedUString<UTF8> body;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    const std::uint8_t* viewBegin = nullptr;
    const std::uint8_t* viewEnd = nullptr;
};

// A new string that holds its own copy of the UTF-8 text's bytes, as they are (neither checked
// nor normalised), with the text's character count. Empty text gives the empty string.
inspector_string UTF8ToInspectorString(const UStringRef<UTF8>& text);
// A new string holding its own copy of ASCII text, as it is: one character per byte.
inspector_string ASCIIToInspectorString(ConstData ascii);
// A new string over the text's storage, which it takes over, with its character count.
inspector_string InspectorStringOver(AutoUString<UTF8>&& text);

// A new string holding the text in Unicode Normalization Form C, with its character count.
// Malformed UTF-8 throws the normaliser's InvalidTextEncoding.
inspector_string AsInspectorString(ConstData utf8);
inspector_string AsInspectorString(const UStringRef<UTF8>& text);
// The same; the argument is left unchanged.
inspector_string AsInspectorString(AutoUString<UTF8>& text);
// The same for the pieces of a rope, joined in order.
inspector_string AsInspectorString(ConstDataRopeReference rope);
