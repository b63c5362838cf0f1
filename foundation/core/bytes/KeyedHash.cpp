// SipHash-2-4 (two rounds per 8-byte word, four to finish) over a text, plain or with its ASCII
// letters lowered word by word as they are read, and the process's key. Both forms and the
// continued hashes go through one function: a continued hash reads the earlier part's number as
// its first word.
#include "foundation/core/bytes/KeyedHash.h"

#include <sys/auxv.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace {

class SipState {
public:
    explicit SipState(const SipHashKey& key)
        : v0_(key.k0 ^ 0x736f6d6570736575u), v1_(key.k1 ^ 0x646f72616e646f6du),
          v2_(key.k0 ^ 0x6c7967656e657261u), v3_(key.k1 ^ 0x7465646279746573u) {}

    void Absorb(std::uint64_t word) {
        v3_ ^= word;
        Round();
        Round();
        v0_ ^= word;
    }
    // Absorbs the last word (the text's length mod 256 in its top byte) and finishes.
    std::uint64_t Finish(std::uint64_t last) {
        Absorb(last);
        v2_ ^= 0xff;
        for (int i = 0; i < 4; ++i)
            Round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    void Round() {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = std::rotl(v2_, 32);
    }

    std::uint64_t v0_, v1_, v2_, v3_;
};

// `word` with each byte A-Z raised by 0x20 (to a-z) and every other byte as it was. Each byte's
// low seven bits plus 0x3F reach 0x80 from 'A' on, plus 0x25 from '[' on, and no sum carries
// into the next byte; bytes of 0x80 and above are left out.
std::uint64_t Lowered(std::uint64_t word) {
    constexpr std::uint64_t high = 0x8080808080808080u;
    const std::uint64_t seven = word & ~high;
    const std::uint64_t fromA = seven + 0x3f3f3f3f3f3f3f3fu;
    const std::uint64_t fromPastZ = seven + 0x2525252525252525u;
    const std::uint64_t upper = fromA & ~fromPastZ & ~word & high;
    return word | (upper >> 2);
}

// The `count` (at most 8) bytes at `bytes` as a number, the first least significant, the rest
// zero; lowered when `fold`.
template <bool fold>
std::uint64_t Word(const char* bytes, std::size_t count) {
    std::uint64_t word = 0;
    if (count != 0) std::memcpy(&word, bytes, count);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    if constexpr (fold) word = Lowered(word);
    return word;
}

// SipHash-2-4 under `key` of the eight bytes of `previous` (when `continued`) and `text`.
template <bool fold>
std::uint64_t Hash(const SipHashKey& key, bool continued, std::uint64_t previous,
                   std::string_view text) {
    SipState state(key);
    std::uint64_t length = text.size();
    if (continued) {
        state.Absorb(previous);
        length += 8;
    }
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8)
        state.Absorb(Word<fold>(at, 8));
    return state.Finish(Word<fold>(at, left) | length << 56);
}

bool FillFromSystem(void* out, std::size_t size) {
    auto* at = static_cast<unsigned char*>(out);
    while (size > 0) {
        // Never waits for the system's pool at an early start: the fallback serves then.
        const ssize_t got = ::getrandom(at, size, GRND_NONBLOCK);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

std::uint64_t Nanoseconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// A key from the kernel's random bytes for this program (which no other user can read), hashed
// with what tells this process from others forked from the same program.
SipHashKey KeyFromStartBytes() {
    SipHashKey seed;
    if (const auto* bytes = reinterpret_cast<const void*>(::getauxval(AT_RANDOM)))
        std::memcpy(&seed, bytes, sizeof seed);
    const int local = 0;
    std::uint64_t parts[5] = {static_cast<std::uint64_t>(::getpid()), Nanoseconds(CLOCK_REALTIME),
                              Nanoseconds(CLOCK_MONOTONIC),
                              reinterpret_cast<std::uintptr_t>(&local), 0};
    const std::string_view text(reinterpret_cast<const char*>(parts), sizeof parts);
    const std::uint64_t k0 = SipHash24(seed, text);
    parts[4] = 1;
    return {k0, SipHash24(seed, text)};
}

} // namespace

std::uint64_t SipHash24(const SipHashKey& key, std::string_view bytes) {
    return Hash<false>(key, false, 0, bytes);
}

std::uint64_t SipHash24IgnoringCase(const SipHashKey& key, std::string_view bytes) {
    return Hash<true>(key, false, 0, bytes);
}

SipHashKey DrawHashKey() {
    const int saved = errno;
    std::uint64_t words[2];
    const SipHashKey key =
        FillFromSystem(words, sizeof words) ? SipHashKey{words[0], words[1]} : KeyFromStartBytes();
    errno = saved;
    return key;
}

const SipHashKey& ProcessHashKey() {
    static const SipHashKey key = DrawHashKey();
    return key;
}

std::uint64_t KeyedHash(std::string_view text) {
    return Hash<false>(ProcessHashKey(), false, 0, text);
}

std::uint64_t KeyedHash(std::string_view text, std::uint64_t previous) {
    return Hash<false>(ProcessHashKey(), true, previous, text);
}

std::uint64_t KeyedHashIgnoringCase(std::string_view text) {
    return Hash<true>(ProcessHashKey(), false, 0, text);
}

std::uint64_t KeyedHashIgnoringCase(std::string_view text, std::uint64_t previous) {
    return Hash<true>(ProcessHashKey(), true, previous, text);
}
