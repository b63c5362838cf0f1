// ParsingFailure: the input is not a sentence of the language (a symbol that nothing can take, a
// symbol after a complete sentence, or an input that ends, or is empty, before a sentence is
// complete). It carries no data; the front end knows where it was in the text.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class ParsingFailure : public DebuggableException {};
