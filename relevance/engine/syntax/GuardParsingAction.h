// What a reserved phrase or an operator token means to the parser: its part of speech and, for
// the tokens that carry a value, what to push into the semantics when the token is shifted.
// GuardParsingAction pushes nothing ("(", "of ", "whose ", "-", ...); GuardOperatorAction pushes
// a binary operator with its flags; GuardItAction pushes "it". The action objects are constants
// (GuardActions.h), shared by every lexer and parser.
#pragma once

#include "relevance/engine/syntax/ExtendedBinaryOperator.h"
#include "relevance/engine/syntax/GuardLanguage.h"
#include "relevance/engine/syntax/GuardRPNSemantics.h"

class GuardParsingAction {
public:
    constexpr explicit GuardParsingAction(GuardLanguage::PartOfSpeech partOfSpeech)
        : partOfSpeech(partOfSpeech) {}
    virtual ~GuardParsingAction() = default;
    GuardParsingAction(const GuardParsingAction&) = delete;
    GuardParsingAction& operator=(const GuardParsingAction&) = delete;

    // Pushes the token's value, if it has one, into `semantics`.
    // optional: a token without a value (a bare reserved phrase) pushes nothing.
    virtual void PushInto(GuardRPNSemantics& semantics) const;

    GuardLanguage::PartOfSpeech PartOfSpeech() const { return partOfSpeech; }

private:
    GuardLanguage::PartOfSpeech partOfSpeech;
};

// A binary operator token or phrase: pushes its operator.
class GuardOperatorAction : public GuardParsingAction {
public:
    constexpr GuardOperatorAction(GuardLanguage::PartOfSpeech partOfSpeech,
                                  ExtendedBinaryOperator op)
        : GuardParsingAction(partOfSpeech), op(op) {}

    void PushInto(GuardRPNSemantics& semantics) const override;

    ExtendedBinaryOperator Operator() const { return op; }

private:
    ExtendedBinaryOperator op;
};

// "it": a primary term whose value is the referent of the enclosing filter.
class GuardItAction : public GuardParsingAction {
public:
    constexpr GuardItAction() : GuardParsingAction(GuardLanguage::primaryTerm) {}

    void PushInto(GuardRPNSemantics& semantics) const override;
};
