// AnswerReceiver: a line filter over a results file whose lines begin with the decimal number of
// their question, sorted by that number. It passes on only the lines of one number and ends the
// reading (NoMoreAnswers) at the first line of a larger number; GetLastSeek then gives where the
// next reading of the same file starts.
#pragma once

#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>
#include <string>

// The reading has reached lines of a larger number: the normal end of a reading.
class NoMoreAnswers {};

class AnswerReceiver : public LineReceiver {
public:
    // `next` must outlive the filter.
    AnswerReceiver(LineReceiver& next, std::uint64_t id);

    void Start(std::uint64_t position) override;
    void Receive(ConstData bytes) override;
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // optional: each answer line was stored as its line break came, so the end has nothing left to
    // store
    void ReceiveEnd(std::uint64_t) override {}

    // Where the last complete line ended (the start position until a line ends).
    std::uint64_t GetLastSeek() const { return lastSeek; }

private:
    static constexpr std::size_t cLineHeadSize = 40;

    void NewLine();

    std::string prefix;
    std::uint64_t id;
    std::uint64_t lastSeek = 0;
    LineReceiver& next;
    bool skipping = false;
    bool forwarding = false;
    std::string lineHead;
};
