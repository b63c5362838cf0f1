// OutputEncoded: writes an answer value into a line-oriented output, percent-escaping the bytes
// that would break the line format: control bytes below 0x20, "%" and 0x7F, and, when asked,
// every byte from 0x80 up. An escape is "%" and two lowercase hexadecimal digits.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/LineReceiver.h"

// Passes the runs of plain bytes and each escape (three bytes) to output.Receive as separate
// pieces, in order. Writes no line break, no Start and no ReceiveEnd; empty input writes nothing.
void OutputEncoded(ConstData bytes, LineReceiver& output, bool escapeHigh);
