// The vector walk and the translation of the address-space reader's failures.
#include "relevance/inspectors/solaris/readers/ProcessStringVecReader.h"

#include <cstring>

namespace {

using Space = ProcessAddressSpaceReader;

} // namespace

ProcessStringVecReader::ProcessStringVecReader() : ProcessAddressSpaceReader(6, 32) {}

ProcessStringVecReader::ProcessStringVecReader(long pid)
    : ProcessAddressSpaceReader(6, 32), processId_(pid) {}

void ProcessStringVecReader::start(std::uint64_t vectorAddress) {
    if (processId_ < 0) throw UsageError();
    try {
        attach(processId_);
    } catch (const Space::OperationNotPermitted&) {
        throw OperationNotPermitted();
    } catch (const Space::NoSuchProcess&) {
        throw NoSuchProcess();
    }
    next_ = vectorAddress;
    current_.clear();
    elementsRead_ = 0;
    charactersRead_ = 0;
    ended_ = false;
}

bool ProcessStringVecReader::getNext(bool& truncated) {
    current_.clear();
    truncated = false;
    if (ended_ || elementsRead_ >= countLimit_) return false;
    try {
        ++elementsRead_;
        alignas(std::uint64_t) unsigned char element[sizeof(std::uint64_t)];
        read(next_, element, sizeof element, Cached);
        next_ += sizeof element;
        std::uint64_t pointer = 0;
        std::memcpy(&pointer, element, sizeof pointer);
        if (pointer == 0) {
            ended_ = true;
            return false;
        }
        for (std::uint64_t at = pointer;; ++at) {
            const char c = readChar(at, Cached);
            if (c == '\0') break;
            if (characterLimit_ != unlimited && charactersRead_ == characterLimit_) {
                truncated = true;
                break;
            }
            current_ += c;
            ++charactersRead_;
        }
    } catch (const Space::ReadError&) {
        throw ReadError();
    } catch (const Space::UsageError&) {
        throw InternalError();
    } catch (const Space::InternalError&) {
        throw InternalError();
    }
    return true;
}
