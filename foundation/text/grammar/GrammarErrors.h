// Faults in the definition of a grammar, found while its productions are built and attached.
// They are programming errors of a language, never caused by the text being parsed.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// A production with no symbols, or a symbol outside the language: a right-hand symbol or a first
// symbol that is the sentence symbol or beyond it, or a left-hand symbol beyond the sentence.
class InvalidProduction : public DebuggableException {};

// A production whose right-hand side equals that of a production attached before; the second
// could never be reduced.
class DuplicateProduction : public DebuggableException {};
