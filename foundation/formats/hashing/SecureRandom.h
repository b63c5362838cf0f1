// Secure random bytes and numbers, drawn from the crypto library's generator (RAND_bytes). Every
// function throws RAND_bytesFailed when the generator does not deliver, and the load errors of
// the crypto binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Fills `size` bytes at `buffer` (any size, 0 included).
void RandomBytes(void* buffer, std::size_t size);

// `size` random bytes; empty for 0.
std::vector<std::uint8_t> SecureRandomBytes(std::size_t size);

// Four random bytes read as one number.
std::uint32_t SecureRandom32();
// A number in [0, n): a SecureRandom32() value r scaled as r / 2^32 * n in double precision and
// truncated. 0 for n = 0.
std::uint32_t SecureRandom32(std::uint32_t n);

// Eight random bytes read as one number.
std::uint64_t SecureRandom64();
// A uniformly distributed number in [0, max], by rejection: draws are divided into max + 1
// buckets of equal size and draws beyond the last whole bucket are repeated. For max = 2^64 - 1
// every number is in range, and the result is a plain SecureRandom64().
std::uint64_t SecureRandom64(std::uint64_t max);
