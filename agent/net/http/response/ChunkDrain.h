// Draining a chunked body: the chunks are read and dropped so that the connection can carry the
// next request. Both engines drain the body of a 407 answer this way; they differ only in how a
// read is made and how its failure is reported.
#pragma once

#include <functional>

enum class ChunkDrainEnd {
    // The last chunk and the empty line after it were read.
    Complete,
    // A read failed or found the connection closed.
    ReadEnded,
    // A chunk size that is not a hexadecimal number of at most 1024 digits fitting 64 bits.
    BadChunkSize,
};

// Reads a block into the buffer; false when the read failed or the connection closed. Otherwise
// `count` is the number of bytes read (more than 0).
using ChunkBlockReader = std::function<bool(char* buffer, int size, int& count)>;

// Drains from `rest` (the bytes of the current block after the head) on, reading further blocks
// into `buffer` as needed. A chunk size line may carry extensions after the size; they are
// skipped to the line's end. After the last chunk the trailer lines are read up to the empty
// line that ends the body, and nothing after it. `rest` and `restLength` are left at the bytes
// of the last block that were not consumed.
ChunkDrainEnd DrainChunks(const ChunkBlockReader& read, char* buffer, int size, char*& rest,
                          int& restLength);

// The longest chunk-size text accepted.
inline constexpr int maximumChunkSizeDigits = 1024;
