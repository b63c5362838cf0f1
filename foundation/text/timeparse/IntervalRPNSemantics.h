// IntervalRPNSemantics: the actions of the interval language, called by the parser as it reduces
// productions. The numbers of the text have been pushed before, in reverse-Polish order; values
// are seconds.
#pragma once

class IntervalRPNSemantics {
public:
    virtual ~IntervalRPNSemantics() = default;

    // Ready for a new text.
    virtual void Reset() = 0;
    virtual void PushNumber(double value) = 0;
    // The count of days on top becomes seconds.
    virtual void MakeDays() = 0;
    // Hours, minutes and seconds (the top) become seconds.
    virtual void MakeHoursMinutesSeconds() = 0;
    // The top is added to the value below it.
    virtual void AddTimes() = 0;
    // The top changes sign.
    virtual void Negate() = 0;
};
