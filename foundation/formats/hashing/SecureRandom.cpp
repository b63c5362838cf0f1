// Secure random numbers from the crypto library's generator.
#include "foundation/formats/hashing/SecureRandom.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

void RandomBytes(void* buffer, std::size_t size) {
    const CryptoFunctions& crypto = Crypto();
    auto* bytes = static_cast<unsigned char*>(buffer);
    // RAND_bytes takes an int count.
    while (size > 0) {
        const std::size_t slice = std::min<std::size_t>(size, INT_MAX);
        if (crypto.RAND_bytes(bytes, static_cast<int>(slice)) != 1) throw RAND_bytesFailed();
        bytes += slice;
        size -= slice;
    }
}

std::vector<std::uint8_t> SecureRandomBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    RandomBytes(bytes.data(), size);
    return bytes;
}

std::uint32_t SecureRandom32() {
    std::uint32_t number;
    RandomBytes(&number, sizeof number);
    return number;
}

std::uint32_t SecureRandom32(std::uint32_t n) {
    if (n == 0) return 0;
    // r / 2^32 is below 1 by at least 2^-32, far more than the rounding of the product, so the
    // result stays below n.
    const double fraction = static_cast<double>(SecureRandom32()) / 4294967296.0;
    return static_cast<std::uint32_t>(fraction * n);
}

std::uint64_t SecureRandom64() {
    std::uint64_t number;
    RandomBytes(&number, sizeof number);
    return number;
}

std::uint64_t SecureRandom64(std::uint64_t max) {
    const std::uint64_t range = max + 1;
    // max = 2^64 - 1: range wraps to 0, no bucket can be formed, and every draw is in range.
    if (range == 0) return SecureRandom64();
    const std::uint64_t bucket = std::numeric_limits<std::uint64_t>::max() / range;
    for (;;) {
        const std::uint64_t result = SecureRandom64() / bucket;
        if (result < range) return result;
    }
}
