// The compressed-file form shared by site files, site archives and reports: the eight signature
// bytes "##SC001" and a zero byte, a four-byte big-endian checksum field (the CRC-32/BZIP2 value
// of the content when written to a file, 0 otherwise), then the content as one zlib stream.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

// The eight signature bytes; the view lives for the whole process.
ConstData CompressedFileSignature();

// Signature and checksum field.
constexpr std::uint32_t compressedFileHeaderSize = 12;

// A stream read as a compressed file does not start with the signature.
class FileStartingBytesNotRecognized : public DebuggableException {};
