// Failures of inspectors that refuse to answer rather than fail: CannotEvaluateNow (the value is
// not available at this moment or in this context) and TooManyDatasources (the expression draws
// on more than one data source, which the evaluating host cannot combine). Both carry no data.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class CannotEvaluateNow : public DebuggableException {
public:
    CannotEvaluateNow() = default;
    CannotEvaluateNow(const CannotEvaluateNow&) = default;
    ~CannotEvaluateNow() override;
};

class TooManyDatasources : public DebuggableException {
public:
    TooManyDatasources() = default;
    TooManyDatasources(const TooManyDatasources&) = default;
    ~TooManyDatasources() override;
};
