// Reading recorded evaluation paths and matching a replayed step against them.
#include "relevance/engine/fingerprint/EvaluationPathReader.h"

#include "relevance/engine/fingerprint/EvaluationPathWriter.h"

#include <bit>

// Both records are walked from their oldest bit, and the reader keeps its position from one
// MatchPath call to the next; a zero word skips the shift, since shifting a 32-bit word by 32 is
// undefined.
EvaluationPathReader::EvaluationPathReader(std::uint32_t word)
    : word(word == 0 ? 0 : word << std::countl_zero(word)) {}

void MatchPath(const EvaluationPathWriter& writer, EvaluationPathReader& reader) {
    // Tested first because a word past 32 bits has lost its marker, so the comparison below would
    // start at the wrong bit.
    if (!writer.IsComplete()) throw EvaluationPathsDontMatch();
    if (writer.Count() == 0) return;
    EvaluationPathReader written(writer.Word());
    written.Read(); // the marker
    for (std::uint64_t i = 1; i < writer.Count(); ++i)
        if (written.Read() != reader.Read()) throw EvaluationPathsDontMatch();
}
