// Decimal parsing of site versions, the sameness rule and the many-part version checksum.
#include "agent/sites/versions/SiteVersionNumbers.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "foundation/text/numerals/IntegerOverflow.h"
#include "foundation/text/versions/ManyVersion.h"

namespace {

bool IsDecimalDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

// value * 10 + digit, or false when that does not fit 64 bits.
bool AppendDecimalDigit(std::uint64_t& value, std::uint8_t digit) {
    if (!CanMultiply(value, 10)) return false;
    const std::uint64_t shifted = value * 10;
    if (!CanAdd(shifted, std::uint64_t{digit})) return false;
    value = shifted + digit;
    return true;
}

} // namespace

std::uint64_t ConstDataToUint64(ConstData text) {
    std::uint64_t value = 0;
    for (std::uint8_t byte : text) {
        if (byte == ' ') continue;
        if (!IsDecimalDigit(byte) || !AppendDecimalDigit(value, byte - '0')) return 0;
    }
    return value;
}

bool ConstDataToUint64(ConstData text, std::uint64_t& out) {
    if (text.IsEmpty()) {
        out = 0;
        return false;
    }
    std::uint64_t value = 0;
    for (std::uint8_t byte : text) {
        if (!IsDecimalDigit(byte) || !AppendDecimalDigit(value, byte - '0')) return false;
    }
    out = value;
    return true;
}

void Uint64Maker::Start() {
    digitsSeen_ = false;
    error_ = false;
    value_ = 0;
}

void Uint64Maker::Receive(ConstData bytes) {
    for (std::uint8_t byte : bytes) {
        if (error_) return;
        if (IsDecimalDigit(byte)) {
            digitsSeen_ = true;
            error_ = !AppendDecimalDigit(value_, byte - '0');
        } else if (!Ascii::LinearWhiteSpace().Contains(byte)) {
            error_ = true;
        }
    }
}

void Uint64Maker::ReceiveEnd() {
    if (target_ != nullptr && digitsSeen_ && !error_) *target_ = value_;
}

bool SameVersions(std::uint32_t version1, ConstManyVersionRef many1, std::uint32_t version2,
                  ConstManyVersionRef many2) {
    // A many-part version is a fixed vector of parts; one whose parts are all 0 is empty.
    if (WithoutTrailingZeroes(many1).empty() && WithoutTrailingZeroes(many2).empty())
        return version1 == version2;
    return many1 == many2;
}

std::uint32_t CRC(ConstManyVersionRef version) {
    ChecksumReceiver checksum;
    checksum.Start();
    for (std::uint32_t part : WithoutTrailingZeroes(version)) {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(part >> 8),
            static_cast<std::uint8_t>(part >> 16), static_cast<std::uint8_t>(part >> 24)};
        checksum.Receive(ConstData(bytes, sizeof bytes));
    }
    return checksum.Checksum();
}
