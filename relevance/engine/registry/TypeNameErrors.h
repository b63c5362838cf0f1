// The failures of reading a type name: unbalanced parentheses, a structured name without its
// "( " and " )", and a member list whose "," is not followed by a blank. None carries data.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class MismatchedParentheses : public DebuggableException {
public:
    MismatchedParentheses() = default;
    MismatchedParentheses(const MismatchedParentheses&) = default;
    ~MismatchedParentheses() override;
};

class BadStructuredTypeName : public DebuggableException {
public:
    BadStructuredTypeName() = default;
    BadStructuredTypeName(const BadStructuredTypeName&) = default;
    ~BadStructuredTypeName() override;
};

class BadTypeList : public DebuggableException {
public:
    BadTypeList() = default;
    BadTypeList(const BadTypeList&) = default;
    ~BadTypeList() override;
};
