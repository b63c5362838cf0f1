// Frame reading and writing: loops over read and write that take up again after a signal and
// after a partial transfer, and stop at end of data or an error.
#include "agent/ui/messages/UIFrames.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

// Reads until `size` bytes are in `buffer`; false at end of data or an error (`error` the
// error number, 0 for end of data).
bool ReadFully(const UIFrameSource& source, void* buffer, std::size_t size, int& error) {
    auto* at = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = source(at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            return false;
        }
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Writes all `size` bytes; false at an error (`error` the error number).
bool WriteWhole(const UIFrameSink& sink, const void* buffer, std::size_t size, int& error) {
    const auto* at = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t put = sink(at, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write that takes nothing and names no error would never end.
            error = put < 0 ? errno : 0;
            return false;
        }
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

UIFrameOutcome ReadUIFrame(int descriptor, std::string& document) {
    return ReadUIFrame(
        [descriptor](void* buffer, std::size_t size) { return ::read(descriptor, buffer, size); },
        document);
}

UIFrameOutcome ReadUIFrame(const UIFrameSource& source, std::string& document) {
    UIFrameOutcome outcome;
    document.clear();
    std::uint32_t length = 0;
    if (!ReadFully(source, &length, sizeof length, outcome.error)) {
        outcome.fault = UIFrameOutcome::endInLength;
        return outcome;
    }
    if (length > cMaxUIFrameLength) {
        outcome.fault = UIFrameOutcome::lengthTooLarge;
        return outcome;
    }
    document.assign(length, '\0');
    if (!ReadFully(source, document.data(), length, outcome.error)) {
        document.clear();
        outcome.fault = UIFrameOutcome::endInDocument;
    }
    return outcome;
}

UIFrameOutcome WriteUIFrame(int descriptor, const UStringRef<UTF8>& document) {
    return WriteUIFrame(
        [descriptor](const void* buffer, std::size_t size) {
            return ::write(descriptor, buffer, size);
        },
        document);
}

UIFrameOutcome WriteUIFrame(const UIFrameSink& sink, const UStringRef<UTF8>& document) {
    UIFrameOutcome outcome;
    const std::size_t size = document.SizeInUnits();
    if (size == 0) return outcome;
    if (size > cMaxUIFrameLength) {
        outcome.fault = UIFrameOutcome::documentTooLarge;
        return outcome;
    }
    const auto length = static_cast<std::uint32_t>(size);
    if (!WriteWhole(sink, &length, sizeof length, outcome.error)) {
        outcome.fault = UIFrameOutcome::lengthNotWritten;
        return outcome;
    }
    if (!WriteWhole(sink, document.begin(), size, outcome.error))
        outcome.fault = UIFrameOutcome::documentNotWritten;
    return outcome;
}
