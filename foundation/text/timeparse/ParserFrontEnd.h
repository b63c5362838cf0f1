// ParserFrontEnd<L, RPN>: hands tokens to a Parser<L, RPN> and their values to its semantics
// object in the order the parser needs: Append the symbol (which may reduce, running actions on
// the values pushed before), then push the token's value, then Shift. The time and interval
// readers turn lexer reports into calls of this class.
#pragma once

#include "foundation/text/grammar/Parser.h"
#include "foundation/text/grammar/ParsingFailure.h"

#include <cstdint>
#include <utility>

template <GrammarLanguage L, class RPN>
class ParserFrontEnd {
public:
    using PartOfSpeech = typename L::PartOfSpeech;
    // A character token and its symbol.
    struct CharacterSymbol {
        std::uint8_t byte;
        PartOfSpeech symbol;
    };

    // Both must outlive the front end.
    ParserFrontEnd(RPN& semantics, const Grammar<L, RPN>& grammar)
        : semantics(semantics), parser(grammar, semantics) {}

    // A token without a value.
    void Take(PartOfSpeech symbol) {
        parser.Append(symbol);
        parser.Shift();
    }
    // A token whose value goes onto the semantics object's stack.
    template <class Value>
    void Take(PartOfSpeech symbol, Value&& value) {
        parser.Append(symbol);
        semantics.PushNumber(std::forward<Value>(value));
        parser.Shift();
    }
    // A character token: its symbol from `symbols`; ParsingFailure for any byte not listed.
    template <class Symbols>
    void TakeCharacter(std::uint8_t byte, const Symbols& symbols) {
        for (const CharacterSymbol& entry : symbols) {
            if (entry.byte == byte) return Take(entry.symbol);
        }
        throw ParsingFailure();
    }
    // The text ended: ParsingFailure unless it was a whole sentence.
    void Finish() { parser.Flush(); }
    // Ready for a new text.
    void Restart() {
        parser.Reset();
        semantics.Reset();
    }

private:
    RPN& semantics;
    Parser<L, RPN> parser;
};
