// GuardLanguage: the symbols of the relevance grammar and the grammar itself. Symbols 0 to 21
// are the tokens the lexer delivers (21, a primary term, is also made by productions); 22 to 42
// are made by productions, one level of precedence after another; 43 ends the text. The grammar
// alone fixes precedence and associativity. It is built once, at program start, and only read
// afterwards.
#pragma once

#include "foundation/text/grammar/Grammar.h"
#include "relevance/engine/syntax/GuardRPNSemantics.h"

struct GuardLanguage {
    enum PartOfSpeech : int {
        openParenthesis = 0,
        closeParenthesis = 1,
        notWord = 2,
        barOperator = 3,
        productOperator = 4, // "*", "/", "&", "mod "
        plusOperator = 5,
        relationOperator = 6, // "=", "!=", "<", "<=", ">", ">=" and the comparison phrases
        andWord = 7,
        orWord = 8,
        commaOperator = 9,
        semicolonOperator = 10,
        minusOperator = 11,
        ordinaryPhrase = 12,
        ofWord = 13,
        whoseWord = 14,
        asWord = 15,
        existsWord = 16,    // "exists " and the other existence phrases
        notExistsWord = 17, // "exists no " and the other non-existence phrases
        ifWord = 18,
        thenWord = 19,
        elseWord = 20,
        primaryTerm = 21, // a numeral, a quoted string, "it", or a parenthesised expression
        propertyTerm = 22,
        referenceTerm = 23,
        castTerm = 24,
        unaryTerm = 25,
        barTerm = 26,
        finishedBar = 27,
        productTerm = 28,
        finishedProduct = 29,
        sumTerm = 30,
        finishedSum = 31,
        relationTerm = 32,
        andTerm = 33,
        finishedAnd = 34,
        orTerm = 35,
        finishedOr = 36,
        tupleMember = 37,
        tupleHead = 38,
        tupleTerm = 39,
        finishedTuple = 40,
        collectionTerm = 41,
        expressionTerm = 42,
        endOfText = 43,
    };
    static constexpr PartOfSpeech sentenceSymbol = endOfText;

    using GuardGrammar = Grammar<GuardLanguage, GuardRPNSemantics>;

    // The relevance grammar, built on first use (a static initialiser makes that first use happen
    // at program start, before any thread parses).
    static const GuardGrammar& TheGrammar();
};
