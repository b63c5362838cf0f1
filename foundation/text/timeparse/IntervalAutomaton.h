// IntervalAutomaton: the semantics object of the interval language. It computes the duration in
// seconds, as a double, on a stack of at most four values.
#pragma once

#include "foundation/core/stacks/FiniteStack.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/timeparse/IntervalRPNSemantics.h"

class IntervalAutomaton : public IntervalRPNSemantics {
public:
    void Reset() override;
    // Throws StackFull on a fifth value; only malformed texts push that many.
    void PushNumber(double value) override;
    void MakeDays() override;
    void MakeHoursMinutesSeconds() override;
    void AddTimes() override;
    // Zero becomes negative zero.
    void Negate() override;

    // The value on top as an interval: whole microseconds, the fraction dropped, clamped to the
    // 64-bit range (infinities included). Throws ParsingFailure when nothing was computed.
    TimeInterval Result() const;

private:
    // Removes and returns the top value. Throws ParsingFailure on an empty stack, which only a
    // faulty grammar could cause.
    double Pop();
    double& Top();

    FiniteStack<double, 4> numbers;
};
