// The frame of the user-interface pipes, the same in both directions and in both programs: four
// bytes holding the length N of the document (unsigned 32-bit, in the byte order of the computer,
// since both ends run on it), then the N bytes of one UTF-8 XML document. No frame is longer than
// cMaxUIFrameLength; a length of 0 carries an empty document, which a writer never sends.
//
// Both operations work on blocking descriptors. A call interrupted by a signal is made again and
// a write that took only part of its bytes goes on with the rest, so that a signal (a finished
// child, for one) never breaks a frame; end of data and real errors end it.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr std::uint32_t cMaxUIFrameLength = 0x200000;

// What went wrong with one frame; `error` is the system's error number of the failing call, 0
// when there was none (end of data, a length out of bounds).
struct UIFrameOutcome {
    enum Fault : std::uint8_t {
        none = 0,
        // End of data or a failed read before the four length bytes were complete.
        endInLength,
        // The length read is greater than cMaxUIFrameLength; nothing more was read.
        lengthTooLarge,
        // End of data or a failed read before the whole document was read.
        endInDocument,
        // The four length bytes could not all be written.
        lengthNotWritten,
        // The document could not all be written.
        documentNotWritten,
        // The document is longer than cMaxUIFrameLength, so that no reader would take it:
        // nothing was written.
        documentTooLarge,
    };

    Fault fault = none;
    int error = 0;

    explicit operator bool() const { return fault != none; }
};

// Reads one frame from the blocking `descriptor` into `document`, which is empty after a
// failure.
UIFrameOutcome ReadUIFrame(int descriptor, std::string& document);
// The same from any source of bytes in the shape of read(2): it returns the count it put into
// the buffer, 0 at the end of data, or -1 with errno set.
using UIFrameSource = std::function<ssize_t(void* buffer, std::size_t size)>;
UIFrameOutcome ReadUIFrame(const UIFrameSource& source, std::string& document);
// Writes `document` as one frame; an empty document, or one too long for a frame, writes
// nothing.
UIFrameOutcome WriteUIFrame(int descriptor, const UStringRef<UTF8>& document);
// The same to any taker of bytes in the shape of write(2): it returns the count it took from the
// buffer, or -1 with errno set.
using UIFrameSink = std::function<ssize_t(const void* buffer, std::size_t size)>;
UIFrameOutcome WriteUIFrame(const UIFrameSink& sink, const UStringRef<UTF8>& document);
