// Question-id text: lines of "q", an id, a colon and a relevance expression. The Qider cuts each
// question line into its id and its expression and hands them to an asker, which writes the
// answer lines into the output; a line that begins with "q" or "Q" without a colon is copied to
// the output, every other line is dropped. QidReceiver is the receiver an analysis writes into:
// once started, all its text goes to the Qider. No line is stored: the only storage is the
// 40-byte id buffer.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/LineReceiver.h"

#include <array>
#include <cstddef>
#include <cstdint>

// What a Qider hands questions to: the text of one question arrives between Start and
// ReceiveEnd, which answers it under the id last set. The asker lives above the evaluation
// layer; it implements this.
class QuestionIdAsker : public LineReceiver {
public:
    virtual void SetId(ConstData id) = 0;
};

class Qider final : public LineReceiver {
public:
    static constexpr std::size_t maximumIdLength = 40;

    // `output` takes the answers and the copied lines; `asker` answers into the same output.
    // Both must outlive the Qider.
    Qider(LineReceiver& output, QuestionIdAsker& asker);

    void Start(std::uint64_t position) override;
    void Receive(ConstData bytes) override;
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // An open question is answered now.
    void ReceiveEnd(std::uint64_t position) override;

private:
    enum class LineState { StartALine, HandleFieldName, EatWhiteSpace, PassText };

    // Each consumes a part or all of `bytes` and may change the state.
    void StartALine(ConstData& bytes);
    void HandleFieldName(ConstData& bytes);
    void EatWhiteSpace(ConstData& bytes);
    void PassText(ConstData& bytes);
    void Drop(ConstData& bytes);

    const ByteSet& whiteSpace;
    LineState state = LineState::StartALine;
    std::array<std::uint8_t, maximumIdLength> id{};
    std::size_t idLength = 0;
    std::uint8_t letter = 'q';
    LineReceiver* current;
    LineReceiver& output;
    bool overflow = false;
    QuestionIdAsker& asker;
};

class QidReceiver final : public LineReceiver {
public:
    // Fed without Start, the lines up to and including the first empty line are copied to
    // `output` and the rest goes to the Qider; once started, everything goes to the Qider.
    QidReceiver(LineReceiver& output, QuestionIdAsker& asker);

    void Start(std::uint64_t position) override;
    void Receive(ConstData bytes) override;
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // A last line without a line break is ended first.
    void ReceiveEnd(std::uint64_t position) override;

private:
    Qider qider;
    LineReceiver* current;
    bool atLineStart = true;
};
