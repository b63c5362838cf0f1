// Fuzz target: arbitrary bytes as relevance text, through the lexer alone and through the lexer
// and the parser. The text must give a parse or one of the failures of bad text (a lexical
// error, ParsingFailure, or the character-set error of an escape run that is not text), never a
// crash, a hang or a leak; the outcome must not depend on how the text is cut into chunks; and
// the parser must never run an action short of operands.
#include "foundation/charset/ICUResult.h"
#include "foundation/grammar/ParsingFailure.h"
#include "relevance/engine/syntax/GuardLexer.h"
#include "relevance/engine/syntax/GuardParser.h"
#include "relevance/engine/syntax/SyntaxErrors.h"
#include "relevance/engine/syntax/tests/LexemeRecorder.h"
#include "relevance/engine/syntax/tests/ParenthesisedForm.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Parse {
    std::string form;
    std::string failure;
    std::size_t actions = 0;

    bool operator==(const Parse&) const = default;
};

// The parse of `text` handed over in chunks of `chunkSize` bytes (0: whole).
Parse ParseInChunks(const std::string& text, std::size_t chunkSize) {
    ParenthesisedForm form;
    GuardParser parser(form);
    GuardLexer lexer(parser);
    Parse parse;
    try {
        LexInChunks(lexer, text, chunkSize);
        Require(form.leftovers == 0 && !form.result.empty());
        parse.form = form.result;
    } catch (const ParsingFailure& e) {
        parse.failure = e.what();
    } catch (const WordTooLong& e) {
        parse.failure = e.what();
    } catch (const PhraseTooLong& e) {
        parse.failure = e.what();
    } catch (const InvalidOperator& e) {
        parse.failure = e.what();
    } catch (const StringConstantTooLong& e) {
        parse.failure = e.what();
    } catch (const UnfinishedStringConstant& e) {
        parse.failure = e.what();
    } catch (const StringEncodingError& e) {
        parse.failure = e.what();
    } catch (const IntegerConstantTooLarge& e) {
        parse.failure = e.what();
    } catch (const UnexpectedCharacter& e) {
        parse.failure = std::string(e.what()) + std::to_string(e.Byte());
    } catch (const UnfinishedCommentError& e) {
        parse.failure = e.what();
    } catch (const CharacterSetResult& e) {
        parse.failure = "CharacterSetResult";
    }
    Require(form.faults == 0);
    parse.actions = form.actions.size();
    return parse;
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

    const Parse parsed = ParseInChunks(text, 0);
    Require(ParseInChunks(text, 1) == parsed);
    Require(ParseInChunks(text, 5) == parsed);
    return 0;
}
