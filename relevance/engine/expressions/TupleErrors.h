// The binding failures of "item N of" and "items N of": an index that is not a numeral literal,
// and an index that names no member of the tuple (negative, too large, or the operand is no
// tuple).
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

class TupleIndexNotAnIntegerLiteral : public DebuggableException {
public:
    TupleIndexNotAnIntegerLiteral() = default;
    TupleIndexNotAnIntegerLiteral(const TupleIndexNotAnIntegerLiteral&) = default;
    ~TupleIndexNotAnIntegerLiteral() override;
};

class TupleIndexOutOfRange : public DebuggableException {
public:
    explicit TupleIndexOutOfRange(std::int64_t index) : index(index) {}
    TupleIndexOutOfRange(const TupleIndexOutOfRange&) = default;
    ~TupleIndexOutOfRange() override;

    std::int64_t Index() const { return index; }

private:
    std::int64_t index;
};
