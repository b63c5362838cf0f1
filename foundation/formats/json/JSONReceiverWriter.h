// JSONReceiverWriter connects the parser's events to a JSONWriter, and RecodeJSON uses it to give
// the canonical re-encoding of a JSON text.
#pragma once

#include "foundation/formats/json/JSONReceiver.h"
#include "foundation/formats/json/JSONWriter.h"
#include "foundation/text/strings/AutoUString.h"

#include <string>

// Writes each event with the writer operation of the same meaning; the text of a key or string
// is collected until its end and written in one piece.
class JSONReceiverWriter : public JSONReceiver {
public:
    explicit JSONReceiverWriter(JSONWriter& writer) : writer_(&writer) {}

    void BeginDocument() override { writer_->BeginDocument(); }
    void EndDocument() override { writer_->EndDocument(); }
    void BeginObject() override { writer_->BeginObject(); }
    void EndObject() override { writer_->EndObject(); }
    void BeginArray() override { writer_->BeginArray(); }
    void EndArray() override { writer_->EndArray(); }
    void BeginKey() override { text_.clear(); }
    void EndKey() override { writer_->AddKey(Text()); }
    void BeginString() override { text_.clear(); }
    void EndString() override { writer_->WriteString(Text()); }
    void Receive(const UStringRef<UTF8>& piece) override;
    void ReceiveInteger(long long value) override { writer_->WriteInteger(value); }
    void ReceiveUnsignedInteger(unsigned long long value) override {
        writer_->WriteUnsignedInteger(value);
    }
    void ReceiveFloatingPoint(long double value) override { writer_->WriteFloatingPoint(value); }
    void ReceiveBool(bool value) override { writer_->WriteBool(value); }
    void ReceiveNull() override { writer_->WriteNull(); }

private:
    UStringRef<UTF8> Text() const;

    JSONWriter* writer_;
    std::string text_;
};

// The document re-encoded: insignificant whitespace and the byte-order mark removed, every escape
// in the writer's form, numbers in canonical form (integers without leading zeros, floats in
// their shortest form, so 2.50 becomes 2.5 and 1.0 becomes 1), member order and repeated keys kept
// as they came. Invalid input throws InvalidJSON (DataOverflow for an over-long number).
AutoUString<UTF8> RecodeJSON(const UStringRef<UTF8>& text);
