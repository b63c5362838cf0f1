// JSONWriter: the streaming writer of compact JSON (no whitespace at all) to a UTF-8 text
// receiver, driven by the caller's walk over its data.
//
// The writer's only state is the element flag (an element has already been written at the
// current level, so the next one needs a comma). It checks neither nesting nor key placement: the
// document is well formed when the calls are, that is BeginDocument, one value, EndDocument, where
// a value is a scalar write, BeginArray values EndArray, or BeginObject (AddKey value)...
// EndObject. Exceptions of the output receiver pass through.
#pragma once

#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/json/JSONEscaping.h"
#include "foundation/formats/json/UTextAppender.h"
#include "foundation/text/strings/UTextReceiver.h"

#include <cstdint>

class JSONWriter {
public:
    // Binds the output; nothing is written yet.
    explicit JSONWriter(UTextReceiver<UTF8>& out) : out_(out) {}
    JSONWriter(const JSONWriter&) = delete;
    JSONWriter& operator=(const JSONWriter&) = delete;
    virtual ~JSONWriter() = default;

    // The output's Start (UTF-8) and ReceiveEnd; everything between is Receive calls.
    virtual JSONWriter& BeginDocument();
    virtual JSONWriter& EndDocument();
    virtual JSONWriter& BeginObject();
    virtual JSONWriter& EndObject();
    // The key as a string literal and a colon; the member's value follows without a comma.
    virtual JSONWriter& AddKey(const UStringRef<UTF8>& key);
    virtual JSONWriter& BeginArray();
    virtual JSONWriter& EndArray();
    // The text as a string literal: quotes around its escaped form.
    virtual JSONWriter& WriteString(const UStringRef<UTF8>& text);
    // A comma when an element precedes at this level; then the flag is set.
    virtual void StartElement();
    // A comma when an element precedes, then `opening`; the flag is cleared.
    virtual void StartBlock(const UStringRef<UTF8>& opening);
    // `closing`; the flag is set.
    virtual void EndBlock(const UStringRef<UTF8>& closing);

    // The text unchanged, as one element; the caller supplies valid JSON.
    JSONWriter& WriteRawString(const UStringRef<UTF8>& text);
    JSONWriter& WriteInteger(long long value);
    JSONWriter& WriteUnsignedInteger(unsigned long long value);
    // The value, or null.
    JSONWriter& WriteIntegerOrNull(const NullOr<std::uint32_t>& value);
    // The number text, with a "0" put before a '.' that starts it or follows a non-digit (".5" is
    // written 0.5 and "-.5" -0.5).
    JSONWriter& WriteFloatingPoint(const USAsciiStringOfCapacity<24>& text);
    // The value in the shortest text that reads back as the same double ("2.5", "1", "1e-20").
    // Throws JSONNumberNotFinite, writing nothing, for infinities and NaNs and for values beyond
    // the double range.
    JSONWriter& WriteFloatingPoint(long double value);
    // The value written down to the decimal position that `tolerance` justifies
    // (MakeAsciiFloatingPoint); JSONNumberNotFinite as above.
    JSONWriter& WriteFloatingPoint(long double value, long double tolerance);
    JSONWriter& WriteBool(bool value);
    JSONWriter& WriteNull();

    // Begins a string element and returns the receiver through which its content is sent: what
    // the caller passes to its Receive is escaped into the output (its Start and ReceiveEnd do
    // nothing). Nothing else may be written until EndString, which closes the quotes.
    UTextReceiver<UTF8>& StartString();
    JSONWriter& EndString();

protected:
    // Sends the bytes to the output.
    void Write(const UStringRef<UTF8>& text);
    void Write(ConstData bytes);

private:
    UTextReceiver<UTF8>& out_;
    bool element_ = false;
    JSONEscaper escaper_;
    UTextAppender<UTF8> appender_;
};

// One member of an object: the key, then the value as a string.
void JSONSerialize(JSONWriter& writer, const UStringRef<UTF8>& key, const UStringRef<UTF8>& value);
