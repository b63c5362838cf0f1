// JSONReceiver: the events of a JSON document, as the parser reports them and as the tree builder
// and the re-encoding writer take them.
//
// A document is BeginDocument, the events of one value, EndDocument. An object is BeginObject,
// then per member BeginKey, zero or more Receive, EndKey and the member value's events, then
// EndObject; an array is BeginArray, the elements' events, EndArray; a string is BeginString, zero
// or more Receive, EndString; a number one ReceiveInteger, ReceiveUnsignedInteger or
// ReceiveFloatingPoint; true and false one ReceiveBool; null one ReceiveNull. The text of one key
// or string may arrive in several pieces, which the receiver concatenates.
#pragma once

#include "foundation/core/textview/UStringRef.h"

class JSONReceiver {
public:
    virtual ~JSONReceiver() = default;
    virtual void BeginDocument() = 0;
    virtual void EndDocument() = 0;
    virtual void BeginObject() = 0;
    virtual void EndObject() = 0;
    virtual void BeginArray() = 0;
    virtual void EndArray() = 0;
    virtual void BeginKey() = 0;
    virtual void EndKey() = 0;
    virtual void BeginString() = 0;
    virtual void EndString() = 0;
    // A piece of the current key's or string's decoded text.
    virtual void Receive(const UStringRef<UTF8>& piece) = 0;
    virtual void ReceiveInteger(long long value) = 0;
    virtual void ReceiveUnsignedInteger(unsigned long long value) = 0;
    virtual void ReceiveFloatingPoint(long double value) = 0;
    virtual void ReceiveBool(bool value) = 0;
    virtual void ReceiveNull() = 0;
};
