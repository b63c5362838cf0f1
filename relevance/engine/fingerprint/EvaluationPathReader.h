// EvaluationPathReader: reads back the bits of a recorded evaluation path, oldest first, and
// MatchPath, which compares a freshly recorded step with the recorded one.
#pragma once

#include "relevance/engine/errors/EngineErrors.h"

#include <cstdint>

class EvaluationPathWriter;

class EvaluationPathReader {
public:
    // Starts at the oldest bit: the word is shifted until its top bit is set (a record starts
    // with a true marker, so only a zero word has none; it reads as false bits).
    explicit EvaluationPathReader(std::uint32_t word);

    // The next bit; false once the recorded bits are used up.
    bool Read() {
        const bool bit = (word & 0x80000000u) != 0;
        word <<= 1;
        return bit;
    }

private:
    std::uint32_t word;
};

// Compares the bits that `writer` recorded after its marker with the next bits of `reader`.
// Throws EvaluationPathsDontMatch when the writer's record is incomplete (more than 32 bits) or
// at the first difference.
void MatchPath(const EvaluationPathWriter& writer, EvaluationPathReader& reader);
