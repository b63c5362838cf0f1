// Questioner: the filter that reads question text line by line. Field lines named "Q" or
// "X-Relevant-When" open a question whose text goes to the asker; answer, error, time and type
// lines of an earlier run ("A", "E", "T", "I") are dropped; everything else is copied to the
// output. Continuation lines (starting with a tab or a space) continue the current field, joined
// to it by one space. No text is copied: pieces are handed on as ranges of what arrives.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/LineReceiver.h"

#include <array>
#include <cstdint>

class Questioner final : public LineReceiver {
public:
    static constexpr std::uint32_t fieldNameCapacity = 40;

    Questioner();

    // Binds the output (copied text and "Q: ") and the asker (question text); returns this
    // questioner as the receiver to feed. Neither is owned; the output is not started here.
    LineReceiver& operator()(LineReceiver& out, LineReceiver& asker);

    // Begins a pass: the first line is always taken as a field line. A question left open by an
    // earlier pass is dropped without being asked.
    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // Ends the current receiver: an open question is asked, otherwise the output is ended.
    void ReceiveEnd(std::uint64_t position) override;

private:
    enum class LineState { LineStart, FieldName, SkipWhiteSpace, PassText };

    // Each handler takes the unconsumed rest of a piece and returns how many bytes it consumed;
    // it may consume none and change the state instead.
    std::uint32_t StartALine(ConstData text);
    std::uint32_t HandleFieldName(ConstData text);
    std::uint32_t EatWhiteSpace(ConstData text);
    std::uint32_t PassText(ConstData text);

    ConstData BufferedName() const { return ConstData(nameBuffer.data(), nameLength); }
    void BeginField();
    void ChooseReceiverFor(ConstData name);

    ByteSet whiteSpace;
    LineState state = LineState::LineStart;
    std::array<std::uint8_t, fieldNameCapacity> nameBuffer{};
    std::uint32_t nameLength = 0;
    LineReceiver* current;
    bool passThrough = false;
    LineReceiver* output = nullptr;
    LineReceiver* asker = nullptr;
};
