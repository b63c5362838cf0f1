// The acceptor side of the version lexer: numerals become parts, everything else is skipped.
#include "foundation/text/versions/ManyVersionMaker.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint32_t largestPart = std::numeric_limits<std::uint32_t>::max();

} // namespace

ManyVersionMaker::ManyVersionMaker() : lexer(*this, *this, *this, *this) {}

DataReceiver& ManyVersionMaker::operator()(ManyVersion& target) {
    start = target.begin();
    write = start;
    return lexer;
}

void ManyVersionMaker::Append(std::uint32_t part) {
    if (write == nullptr || write == start + ManyVersion::partCount) return;
    *write++ = part;
}

void ManyVersionMaker::AcceptNumeral(TokenRange, std::uint64_t value) {
    Append(static_cast<std::uint32_t>(std::min<std::uint64_t>(value, largestPart)));
}

void ManyVersionMaker::AcceptNumeralOverflow(TokenRange) {
    Append(largestPart);
}

// optional: commas only separate parts; the numerals themselves advance the write position.
void ManyVersionMaker::AcceptCharacter(TokenRange, std::uint8_t) {}

// A new stream writes the target afresh from its first part.
void ManyVersionMaker::Reset() {
    write = start;
}

void ManyVersionMaker::AcceptEnd(TokenPosition) {
    if (write == nullptr) return;
    std::fill(write, start + ManyVersion::partCount, 0U);
}

// optional: the first byte that is neither digit, comma nor white space ends the version; the
// text from there on is ignored.
void ManyVersionMaker::AcceptText(TokenRange, ConstData) {}
