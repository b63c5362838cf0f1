// EvaluationPathWriter: records the branch decisions of an evaluation, one bit each, into a
// 32-bit word that its caller holds (the path of a fingerprint). Only the 32 most recent bits
// fit; the count keeps going, so a count above 32 tells that the record is incomplete, and every
// caller must test for it.
#pragma once

#include <bit>
#include <cstdint>

class EvaluationPathWriter {
public:
    // The most bits a complete record can hold.
    static constexpr std::uint64_t capacity = 32;

    // Continues the record in `word`; the count starts at the bits already significant in it.
    explicit EvaluationPathWriter(std::uint32_t& word)
        : word(word), count(32 - static_cast<std::uint32_t>(std::countl_zero(word))) {}

    void Write(bool bit) {
        word = (word << 1) | (bit ? 1u : 0u);
        ++count;
    }

    std::uint32_t Word() const { return word; }
    std::uint64_t Count() const { return count; }
    bool IsComplete() const { return count <= capacity; }

private:
    std::uint32_t& word;
    std::uint64_t count;
};
