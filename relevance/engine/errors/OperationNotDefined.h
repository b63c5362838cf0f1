// OperationNotDefined: binding or coercion found no property of a phrase for the types at hand,
// no cast of a name, or no unary or binary operator for the operand types, on the types or any
// of their ancestors. It carries the operation's name (a property phrase, a cast name, "minus",
// "less than", ...); its what() stays the class name, the callers make the user's message.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "relevance/engine/errors/TruncatedText.h"

#include <cstdint>

class OperationNotDefined : public DebuggableException {
public:
    // The most bytes of a name the exception keeps; a longer name keeps its beginning.
    static constexpr std::uint32_t maximumNameLength = 256;

    // Copies the name (at most its first 256 bytes) into the exception.
    explicit OperationNotDefined(ConstData operationName);
    OperationNotDefined(const OperationNotDefined&) = default;
    ~OperationNotDefined() override;

    // The name as copied, valid as long as this exception.
    ConstData OperationName() const { return name.Bytes(); }

private:
    TruncatedText<maximumNameLength> name;
};
