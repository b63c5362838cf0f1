// Pushing the values of reserved phrases and operator tokens.
#include "relevance/engine/syntax/GuardParsingAction.h"

void GuardParsingAction::PushInto(GuardRPNSemantics&) const {}

void GuardOperatorAction::PushInto(GuardRPNSemantics& semantics) const {
    semantics.PushBinaryOperator(op);
}

void GuardItAction::PushInto(GuardRPNSemantics& semantics) const {
    semantics.PushIt();
}
