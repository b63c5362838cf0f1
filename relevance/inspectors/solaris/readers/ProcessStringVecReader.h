// ProcessStringVecReader: walks a null-terminated vector of string pointers (an argument or
// environment vector) in another process's memory. Elements are pointers of this host's width;
// the strings are read character by character through a cache of 32 chunks of 64 bytes.
#pragma once

#include "relevance/inspectors/solaris/readers/ProcessAddressSpaceReader.h"

#include <cstdint>
#include <string>

class ProcessStringVecReader : public ProcessAddressSpaceReader {
public:
    struct Error {
        virtual ~Error() = default;
    };
    struct Truncated : Error {};
    struct NoSuchProcess : Error {};
    struct OperationNotPermitted : Error {};
    struct UsageError : Error {};
    struct InternalError : Error {};
    struct ReadError : Error {};

    static constexpr std::uint32_t unlimited = UINT32_MAX;

    ProcessStringVecReader();
    explicit ProcessStringVecReader(long pid);

    // The greatest number of elements, and of characters over all strings, of one walk.
    void setCountLimit(std::uint32_t limit) { countLimit_ = limit; }
    void setCharacterLimit(std::uint32_t limit) { characterLimit_ = limit; }

    // Attaches to the process and starts a walk at the vector. UsageError without a process id.
    void start(std::uint64_t vectorAddress);
    // Reads the next string; false at the vector's end or at the count limit. `truncated` tells
    // that the string was cut at the character limit.
    bool getNext(bool& truncated);
    const std::string& current() const { return current_; }

    // Every string of the vector through `out`; Truncated after storing a cut string.
    template <class OutputIterator>
    void get(std::uint64_t vectorAddress, OutputIterator out) {
        start(vectorAddress);
        bool truncated = false;
        while (getNext(truncated)) {
            *out++ = current_;
            if (truncated) throw Truncated();
        }
    }

private:
    long processId_ = -1;
    std::uint64_t next_ = 0;
    std::uint32_t countLimit_ = unlimited;
    std::uint32_t characterLimit_ = unlimited;
    std::string current_;
    std::uint32_t elementsRead_ = 0;
    std::uint32_t charactersRead_ = 0;
    bool ended_ = false;
};
