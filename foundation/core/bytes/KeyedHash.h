// KeyedHash: the hash for tables keyed by bytes that another party chooses (the paths of programs
// any user runs, records made from them), so that nobody can work out offline which keys share a
// slot or a bucket. It is SipHash-2-4 under a 128-bit key drawn once per process from getrandom(2);
// where that fails, from the 16 random bytes the kernel hands every new program (AT_RANDOM),
// mixed with the process id and the clocks. The hashes change from process to process: never
// store one or send it.
//
// The folded form hashes a text with the ASCII letters A-Z taken as a-z, so that texts that are
// equal ignoring ASCII case hash alike. A hash may continue from an earlier part's hash (or any
// 64-bit number): KeyedHash(text, previous) is SipHash of the eight bytes of `previous`, least
// significant first, followed by the text, so that size, version and path hash together.
#pragma once

#include <cstdint>
#include <string_view>

struct SipHashKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
    bool operator==(const SipHashKey&) const = default;
};

// SipHash-2-4 of `bytes` under `key`, the plain form and the folded form.
std::uint64_t SipHash24(const SipHashKey& key, std::string_view bytes);
std::uint64_t SipHash24IgnoringCase(const SipHashKey& key, std::string_view bytes);

// The key of this process's hashes, drawn at its first use.
const SipHashKey& ProcessHashKey();
// A key as ProcessHashKey draws it: from getrandom(2), or where that fails from AT_RANDOM, the
// process id and the clocks. Each call draws anew.
SipHashKey DrawHashKey();

// The hashes under this process's key.
std::uint64_t KeyedHash(std::string_view text);
std::uint64_t KeyedHash(std::string_view text, std::uint64_t previous);
std::uint64_t KeyedHashIgnoringCase(std::string_view text);
std::uint64_t KeyedHashIgnoringCase(std::string_view text, std::uint64_t previous);
