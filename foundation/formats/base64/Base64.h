// One-shot Base64 encoding and decoding over the streaming filters.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <string>
#include <vector>

// The Base64 text of `bytes`, padded with "=", without line breaks.
std::string Base64Encode(ConstData bytes);
// The bytes that `text` encodes. Never fails: bytes outside the alphabet are skipped and an
// incomplete last group is dropped.
std::vector<unsigned char> Base64Decode(ConstData text);
