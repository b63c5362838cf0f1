// A look at a descriptor without waiting: is there something to read? The query co-process uses
// it to notice, in the middle of an evaluation, that the agent has written to its standard input
// (or closed it).
#pragma once

#include <cstdint>

enum class DescriptorReadiness {
    // Open, and nothing is waiting.
    NothingToRead,
    // Bytes are waiting (or the end of input, which a read would return at once).
    Readable,
    // The writing end has been closed.
    EndOfInput,
    // The check itself failed (for example a descriptor that is not open).
    CheckFailed
};

// Waits at most `timeoutMs` for `fd` to become readable (0: only looks); a wait interrupted by a
// signal starts again with the full time-out.
DescriptorReadiness checkDescriptorReadyForRead(int fd, std::uint32_t timeoutMs);
