// NoSuchJSONValue: a member that a typed JSON reader asks for is absent from its object.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class NoSuchJSONValue : public DebuggableException {};
