// The Qider's four line states and the receiver in front of it.
#include "files/analysis/Qider.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/io/readers/LineListMaker.h"

#include <algorithm>

namespace {

LineReceiver& IgnoreLines() {
    return IgnoreLineReceiver::Instance();
}

bool IsQuestionLetter(std::uint8_t byte) {
    return byte == 'q' || byte == 'Q';
}

} // namespace

Qider::Qider(LineReceiver& output, QuestionIdAsker& asker)
    : whiteSpace(Ascii::LinearWhiteSpace()), current(&IgnoreLines()), output(output), asker(asker) {
}

void Qider::Start(std::uint64_t) {
    idLength = 0;
    overflow = false;
    current = &IgnoreLines();
    state = LineState::StartALine;
}

void Qider::Receive(ConstData bytes) {
    while (bytes.Size() != 0) {
        switch (state) {
        case LineState::StartALine:
            StartALine(bytes);
            break;
        case LineState::HandleFieldName:
            HandleFieldName(bytes);
            break;
        case LineState::EatWhiteSpace:
            EatWhiteSpace(bytes);
            break;
        case LineState::PassText:
            PassText(bytes);
            break;
        }
    }
}

void Qider::Drop(ConstData& bytes) {
    current = &IgnoreLines();
    current->Receive(bytes);
    bytes = ConstData(bytes.End(), bytes.End());
}

void Qider::StartALine(ConstData& bytes) {
    current->ReceiveEnd(0);
    if (!IsQuestionLetter(bytes.Start()[0])) {
        // The rest of the line, in this piece and the later ones, goes to the ignoring receiver.
        state = LineState::PassText;
        Drop(bytes);
        return;
    }
    current = &output;
    idLength = 0;
    overflow = false;
    letter = bytes.Start()[0];
    state = LineState::HandleFieldName;
    bytes = ConstData(bytes.Start() + 1, bytes.End());
}

void Qider::HandleFieldName(ConstData& bytes) {
    if (overflow) {
        Drop(bytes);
        return;
    }
    const std::uint8_t* colon = std::find(bytes.Start(), bytes.End(), std::uint8_t(':'));
    const std::size_t count = static_cast<std::size_t>(colon - bytes.Start());
    if (count > maximumIdLength - idLength) {
        current = &IgnoreLines();
        current->Receive(ConstData(id.data(), idLength));
        idLength = 0;
        overflow = true;
        Drop(bytes);
        return;
    }
    std::copy(bytes.Start(), colon, id.begin() + static_cast<std::ptrdiff_t>(idLength));
    idLength += count;
    if (colon == bytes.End()) {
        bytes = ConstData(bytes.End(), bytes.End());
        return;
    }
    bytes = ConstData(colon + 1, bytes.End());
    asker.SetId(ConstData(id.data(), idLength));
    current = &asker;
    asker.Start(0);
    idLength = 0;
    state = LineState::EatWhiteSpace;
}

void Qider::EatWhiteSpace(ConstData& bytes) {
    const std::uint8_t* text = std::find_if(bytes.Start(), bytes.End(), [this](std::uint8_t byte) {
        return !whiteSpace.Contains(byte);
    });
    if (text != bytes.End()) state = LineState::PassText;
    bytes = ConstData(text, bytes.End());
}

void Qider::PassText(ConstData& bytes) {
    current->Receive(bytes);
    bytes = ConstData(bytes.End(), bytes.End());
}

void Qider::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (!overflow && state == LineState::HandleFieldName) {
        // A "q" line without a colon is copied as it came.
        current = &output;
        output.Receive(ConstData(&letter, 1));
        output.Receive(ConstData(id.data(), idLength));
        idLength = 0;
    }
    state = LineState::StartALine;
    current->ReceiveLineBreak(range);
}

void Qider::ReceiveEnd(std::uint64_t) {
    current->ReceiveEnd(0);
}

QidReceiver::QidReceiver(LineReceiver& output, QuestionIdAsker& asker)
    : qider(output, asker), current(&output) {}

void QidReceiver::Start(std::uint64_t position) {
    current = &qider;
    atLineStart = true;
    qider.Start(position);
}

void QidReceiver::Receive(ConstData bytes) {
    current->Receive(bytes);
    atLineStart = false;
}

void QidReceiver::ReceiveLineBreak(Range<std::uint64_t> range) {
    current->ReceiveLineBreak(range);
    if (atLineStart && current != &qider) current = &qider;
    atLineStart = true;
}

void QidReceiver::ReceiveEnd(std::uint64_t position) {
    if (!atLineStart) ReceiveLineBreak(Range<std::uint64_t>{0, 0});
    current->ReceiveEnd(position);
}
