// Byte counting with a saturating count.
#include "foundation/formats/mime/DataCounter.h"

#include <limits>

void DataCounter::Receive(ConstData bytes) {
    Add(bytes.Size());
}

void DataCounter::Add(std::uint64_t size) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    if (size > largest - count_) {
        count_ = largest;
        overflow_ = true;
        return;
    }
    count_ += size;
}
