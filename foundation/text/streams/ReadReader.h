// Copying a pulled stream (DataReader) into a pushed one (DataReceiver), and collecting a
// reader's whole content as bytes or text.
#pragma once

#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/strings/AutoUString.h"

#include <string>

// Start, then the reader's bytes in pieces of at most 2048 (one Receive per read, also when a
// read delivered nothing) until it is finished, then ReceiveEnd.
void ReadReader(DataReader& reader, DataReceiver& receiver);
// The reader's whole content.
std::string ReadReader(DataReader& reader);
// The reader's whole content as UTF-8 text; the bytes are not validated.
AutoUString<UTF8> ReadUReader(DataReader& reader);
