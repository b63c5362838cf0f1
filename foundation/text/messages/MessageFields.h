// Whole header fields and empty bodies put into a MessageReceiver in one call: the field is
// started, its value fed as one stream (through a filter when one is given), and the field ended.
// Without a byte range both positions are 0.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataFilterer.h"

#include <cstdint>

// The bytes of the value unchanged.
void PutEntireField(MessageReceiver& receiver, std::uint64_t begin, std::uint64_t end,
                    ConstData name, ConstData value);
void PutEntireField(MessageReceiver& receiver, std::uint64_t begin, std::uint64_t end,
                    ConstData name, ConstData value, DataFilter& filter);
void PutEntireField(MessageReceiver& receiver, ConstData name, ConstData value);
void PutEntireField(MessageReceiver& receiver, ConstData name, ConstData value, DataFilter& filter);
void PutEntireField(MessageReceiver& receiver, const char* name, ConstData value);
void PutEntireField(MessageReceiver& receiver, const char* name, ConstData value,
                    DataFilter& filter);
// The UTF-8 bytes unchanged.
void PutEntireField(MessageReceiver& receiver, std::uint64_t begin, std::uint64_t end,
                    const UStringRef<UTF8>& name, const UStringRef<UTF8>& value);
void PutEntireField(MessageReceiver& receiver, const UStringRef<UTF8>& name,
                    const UStringRef<UTF8>& value);
void PutEntireField(MessageReceiver& receiver, const UStringRef<UTF8>& name,
                    const UStringRef<UTF8>& value, DataFilter& filter);
// A zero-terminated name with UTF-8 text: the value goes in the local 8-bit encoding.
void PutEntireField(MessageReceiver& receiver, const char* name, const UStringRef<UTF8>& value);
void PutEntireField(MessageReceiver& receiver, const char* name, const UStringRef<UTF8>& value,
                    DataFilter& filter);

// A body with no lines: the body's receiver is started and ended at `position`.
void PutEmptyBody(MessageReceiver& receiver, std::uint64_t position);
