// The constant actions of the relevance tokens: one set for the operator tokens and one for the
// reserved phrases (the two sets are separate objects even where they mean the same, as "=" and
// "equals "). The lexer's token tables map texts to these objects; tests compare with them.
#pragma once

#include "relevance/engine/syntax/GuardParsingAction.h"

// The actions of the operator tokens "!=", "&", "(", ")", "*", "+", ",", "-", "/", ";", "<",
// "<=", "=", ">", ">=" and the vertical bar.
struct GuardOperatorActions {
    static const GuardOperatorAction notEqual;
    static const GuardOperatorAction concatenate;
    static const GuardParsingAction open;
    static const GuardParsingAction close;
    static const GuardOperatorAction times;
    static const GuardOperatorAction plus;
    static const GuardParsingAction comma;
    // The grammar decides between subtraction and negation, so "-" carries no operator.
    static const GuardParsingAction minus;
    static const GuardOperatorAction divide;
    static const GuardParsingAction collect;
    static const GuardOperatorAction less;
    static const GuardOperatorAction lessOrEqual;
    static const GuardOperatorAction equal;
    static const GuardOperatorAction greater;
    static const GuardOperatorAction greaterOrEqual;
    static const GuardParsingAction bar;
};

// The actions of the reserved phrases.
struct GuardPhraseActions {
    static const GuardParsingAction as;
    static const GuardParsingAction exists;
    static const GuardParsingAction notExists;
    static const GuardParsingAction of;
    static const GuardParsingAction logicalNot;
    static const GuardParsingAction whose;
    static const GuardItAction it;
    static const GuardOperatorAction modulo;
    static const GuardOperatorAction equal;
    static const GuardOperatorAction less;
    static const GuardOperatorAction lessOrEqual;
    static const GuardOperatorAction notEqual;
    static const GuardOperatorAction greater;
    static const GuardOperatorAction greaterOrEqual;
    static const GuardOperatorAction notLess;
    static const GuardOperatorAction notLessOrEqual;
    static const GuardOperatorAction notGreater;
    static const GuardOperatorAction notGreaterOrEqual;
    static const GuardOperatorAction startsWith;
    static const GuardOperatorAction endsWith;
    static const GuardOperatorAction contains;
    static const GuardOperatorAction notStartsWith;
    static const GuardOperatorAction notEndsWith;
    static const GuardOperatorAction notContains;
    static const GuardOperatorAction containedBy;
    static const GuardOperatorAction notContainedBy;
    static const GuardParsingAction logicalAnd;
    static const GuardParsingAction logicalOr;
    static const GuardParsingAction ifKeyword;
    static const GuardParsingAction thenKeyword;
    static const GuardParsingAction elseKeyword;
};
