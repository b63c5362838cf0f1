// ParseJSONToTree: the one-call parse of a whole JSON document into a tree, from a reader, from
// text in memory or from a file. Syntax errors throw InvalidJSON (or DataOverflow for an over-long
// number), and the reader's or the file's own errors pass through; only complete trees are
// returned.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/threads/SharingPtr.h"
#include "foundation/formats/json/JSONValue.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/DataReader.h"

// Parses everything the reader delivers, as UTF-8.
SharingPtr<JSONValue> ParseJSONToTree(DataReader& reader);
// Parses the bytes of the text.
SharingPtr<JSONValue> ParseJSONToTree(const UStringRef<UTF8>& text);
// Parses the whole content of the file, as UTF-8; errors opening or reading it are the file
// layer's.
SharingPtr<JSONValue> ParseJSONToTree(const FileLocation& location);
