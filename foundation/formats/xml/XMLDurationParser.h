// XMLDurationParser: reads a duration in the part of the XML Schema duration syntax that the
// system writes: an optional "-", "P", an optional day part ("<n>D"), and an optional time part
// after "T" with hours ("<n>H"), minutes ("<n>M") and seconds ("<n>S" or "<n>.<fraction>S", at
// most six fraction digits), each number below 2^32. Years and months are not accepted. Each part
// read is kept; the caller adds them up into an interval.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <cstdint>
#include <string>

// A duration text is malformed: "Could not convert XMLDuration to TimeInterval".
class XMLDurationError : public ExceptionPL {
public:
    XMLDurationError();

protected:
    explicit XMLDurationError(const UStringRef<UTF8>& message) : ExceptionPL(message) {}
};

// A number of a duration text does not fit in 32 bits.
class XMLDurationOverflow : public XMLDurationError {
public:
    XMLDurationOverflow();
};

// The seconds of a duration text have more than six fraction digits.
class XMLDurationTooPrecise : public XMLDurationError {
public:
    XMLDurationTooPrecise();
};

class XMLDurationParser {
public:
    // Reads the whole text and keeps its parts; throws an XMLDurationError at the first error,
    // after which the parts are not to be used. A parser reads one text.
    void ParseDuration(const std::string& text);

    bool IsNegative() const noexcept { return negative_; }
    const NullOr<std::uint32_t>& Days() const noexcept { return days_; }
    const NullOr<std::uint32_t>& Hours() const noexcept { return hours_; }
    const NullOr<std::uint32_t>& Minutes() const noexcept { return minutes_; }
    const NullOr<std::uint32_t>& Seconds() const noexcept { return seconds_; }
    const NullOr<std::uint32_t>& Microseconds() const noexcept { return microseconds_; }

private:
    void Accept(std::uint8_t character);
    void AcceptDigit(std::uint8_t digit);
    // The number read for the unit that just came; throws when there is none.
    std::uint32_t TakeNumber();
    void CompletePart();

    ByteSet allowed_ = ByteSet::Of("-P");
    bool digitsAllowed_ = false;
    bool digitsPending_ = false;
    std::uint32_t number_ = 0;
    bool hasPart_ = false;
    std::uint32_t wholeSeconds_ = 0;
    bool fractionOpen_ = false;
    // 10 to the power of the digits of the number read, counted no further than 10^7: only
    // whether a fraction has more than six digits matters.
    std::uint32_t scale_ = 1;
    bool negative_ = false;
    NullOr<std::uint32_t> days_;
    NullOr<std::uint32_t> hours_;
    NullOr<std::uint32_t> minutes_;
    NullOr<std::uint32_t> seconds_;
    NullOr<std::uint32_t> microseconds_;
};
