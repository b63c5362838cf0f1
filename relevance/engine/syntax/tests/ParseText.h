// Test support: relevance text through the lexer and the parser into a ParenthesisedForm, with
// what came of it: the form, or the class of the exception that stopped the parse.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "relevance/engine/syntax/GuardLexer.h"
#include "relevance/engine/syntax/GuardParser.h"
#include "relevance/engine/syntax/tests/LexemeRecorder.h"
#include "relevance/engine/syntax/tests/ParenthesisedForm.h"

#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

struct ParseOutcome {
    // The parenthesised form of a parsed text; empty after a failure.
    std::string form;
    // The class name of the exception thrown ("ParsingFailure", "CharacterSetResult", ...).
    std::string failure;
    // The semantics' actions in order, and its counts of faults and leftovers.
    std::vector<std::string> actions;
    int faults = 0;
    std::size_t leftovers = 0;

    bool operator==(const ParseOutcome&) const = default;
};

// Parses `text` handed to the lexer in chunks of `chunkSize` bytes (0: whole). Only the
// system's own exceptions are caught; anything else leaves.
inline ParseOutcome ParseText(const std::string& text, std::size_t chunkSize) {
    ParenthesisedForm form;
    GuardParser parser(form);
    GuardLexer lexer(parser);
    ParseOutcome outcome;
    try {
        LexInChunks(lexer, text, chunkSize);
        outcome.form = form.result;
    } catch (const DebuggableException& e) {
        outcome.failure = DemangledTypeName(typeid(e));
    }
    outcome.actions = form.actions;
    outcome.faults = form.faults;
    outcome.leftovers = form.leftovers;
    return outcome;
}
