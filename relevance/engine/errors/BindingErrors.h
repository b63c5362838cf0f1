// The failures of binding a parsed relevance expression to the registered types: a condition or
// an operand of the wrong kind, two sides without a common type, "it" without a referent, and a
// coercion whose cast gives another type than the target. The property, cast and operator
// lookups report a missing operation with OperationNotDefined.
//
// Each class has its destructor in BindingErrors.cpp, where its exception copier is registered:
// any program that throws one of them links that file, and with it the copier.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <string>

class GuardType;

// The condition of a filter, the operand of "not", or a condition of "if", "and" or "or" is not
// boolean.
class BooleanExpressionRequired : public DebuggableException {
public:
    BooleanExpressionRequired() = default;
    BooleanExpressionRequired(const BooleanExpressionRequired&) = default;
    ~BooleanExpressionRequired() override;
};

// An operand that must be a single value (of an operator, a bar, a unary operator, a condition)
// is plural.
class SingularExpressionRequired : public DebuggableException {
public:
    SingularExpressionRequired() = default;
    SingularExpressionRequired(const SingularExpressionRequired&) = default;
    ~SingularExpressionRequired() override;
};

// The two sides of a bar or of a collection, or the two branches of an "if", have no common
// type. The types are registry objects, which outlive every expression bound against them.
class IncompatibleTypes : public DebuggableException {
public:
    IncompatibleTypes(const GuardType& first, const GuardType& second)
        : first(first), second(second) {}
    IncompatibleTypes(const IncompatibleTypes&) = default;
    ~IncompatibleTypes() override;

    const GuardType& First() const { return first; }
    const GuardType& Second() const { return second; }

private:
    const GuardType& first;
    const GuardType& second;
};

// "it" stands where no enclosing filter or computed property gives it a referent.
class ItUsedWithoutWhose : public DebuggableException {
public:
    ItUsedWithoutWhose() = default;
    ItUsedWithoutWhose(const ItUsedWithoutWhose&) = default;
    ~ItUsedWithoutWhose() override;
};

// A coercion's cast does not produce the target type. The error keeps its own copy of the cast
// name, so that it can be read after the caller's bytes are gone (or on another thread).
class ConversionHasWrongType : public DebuggableException {
public:
    ConversionHasWrongType(const GuardType& target, ConstData castName)
        : target(target), castName(MakeString(castName)) {}
    ConversionHasWrongType(const ConversionHasWrongType&) = default;
    ~ConversionHasWrongType() override;

    const GuardType& Target() const { return target; }
    ConstData CastName() const { return ConstData(castName); }

private:
    const GuardType& target;
    std::string castName;
};
