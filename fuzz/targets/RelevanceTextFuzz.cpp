// Fuzz target: arbitrary bytes as relevance text, through the lexer alone and through the lexer
// and the parser. The text must give a parse or one of the failures of bad text (a lexical
// error, ParsingFailure, or the character-set error of an escape run that is not text), never a
// crash, a hang or a leak; the outcome must not depend on how the text is cut into chunks; and
// the parser must never run an action short of operands.
#include "foundation/charset/ICUResult.h"
#include "relevance/engine/syntax/tests/LexemeRecorder.h"
#include "relevance/engine/syntax/tests/ParseText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The failures that bad relevance text may cause.
bool IsFailureOfBadText(const std::string& failure) {
    static const char* const failures[] = {
        "ParsingFailure",        "WordTooLong",
        "PhraseTooLong",         "InvalidOperator",
        "StringConstantTooLong", "UnfinishedStringConstant",
        "StringEncodingError",   "IntegerConstantTooLarge",
        "UnexpectedCharacter",   "UnfinishedCommentError",
        "CharacterSetResult",
    };
    return std::find(std::begin(failures), std::end(failures), failure) != std::end(failures);
}

// The parse of `text` in chunks of `chunkSize` bytes, checked for soundness.
ParseOutcome CheckedParse(const std::string& text, std::size_t chunkSize) {
    const ParseOutcome outcome = ParseText(text, chunkSize);
    Require(outcome.faults == 0);
    if (outcome.failure.empty()) {
        Require(outcome.leftovers == 0 && !outcome.form.empty());
    } else {
        Require(IsFailureOfBadText(outcome.failure));
    }
    return outcome;
}

// The lexer's reports and their ranges; the character-set error of an escape run ends them.
LexemeRecorder LexInPieces(const std::string& text, std::size_t chunkSize) {
    LexemeRecorder recorder;
    GuardLexer lexer(recorder);
    try {
        LexInChunks(lexer, text, chunkSize);
    } catch (const CharacterSetResult&) {
        recorder.reports.push_back("CharacterSetResult");
    }
    return recorder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const LexemeRecorder whole = LexInPieces(text, 0);
    const LexemeRecorder bytes = LexInPieces(text, 1);
    Require(whole.reports == bytes.reports && whole.ranges == bytes.ranges);

    const ParseOutcome parsed = CheckedParse(text, 0);
    Require(CheckedParse(text, 1) == parsed);
    Require(CheckedParse(text, 5) == parsed);
    return 0;
}
