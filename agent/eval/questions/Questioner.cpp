// Questioner: splitting question text into copied lines, dropped answer lines and questions.
#include "agent/eval/questions/Questioner.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/io/readers/LineListMaker.h"

#include <algorithm>

namespace {

// The names come as literals, their lengths known: most never match a name's length, so most
// comparisons end there.
bool IsAnyOf(ConstData name, std::initializer_list<ConstData> names) {
    return std::any_of(names.begin(), names.end(), [name](ConstData candidate) {
        return Ascii::EqualIgnoringCase(name, candidate);
    });
}

} // namespace

Questioner::Questioner()
    : whiteSpace(Ascii::LinearWhiteSpace()), current(&IgnoreLineReceiver::Instance()) {}

LineReceiver& Questioner::operator()(LineReceiver& out, LineReceiver& askerReceiver) {
    output = &out;
    asker = &askerReceiver;
    return *this;
}

void Questioner::Start(std::uint64_t) {
    nameLength = 0;
    passThrough = false;
    current = output;
    state = LineState::FieldName;
}

void Questioner::Receive(ConstData text) {
    // The rest is kept as two pointers: rebuilt in place after every step, it was read back
    // whole from memory before its new start had been stored.
    const std::uint8_t* at = text.begin();
    const std::uint8_t* const end = text.end();
    while (at != end) {
        const ConstData rest(at, end);
        std::uint32_t used = 0;
        switch (state) {
        case LineState::LineStart:
            used = StartALine(rest);
            break;
        case LineState::FieldName:
            used = HandleFieldName(rest);
            break;
        case LineState::SkipWhiteSpace:
            used = EatWhiteSpace(rest);
            break;
        case LineState::PassText:
            used = PassText(rest);
            break;
        }
        at += used;
    }
}

void Questioner::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (!passThrough && nameLength != 0) {
        // A line without a colon: it was only buffered, so it goes out now, unchanged.
        current = output;
        output->Receive(BufferedName());
        nameLength = 0;
    }
    state = LineState::LineStart;
    current->ReceiveLineBreak(range);
}

void Questioner::ReceiveEnd(std::uint64_t) {
    current->ReceiveEnd(0);
}

std::uint32_t Questioner::StartALine(ConstData text) {
    if (whiteSpace.Contains(*text.begin())) {
        current->Receive(ConstData(" "));
        state = LineState::SkipWhiteSpace;
        return 0;
    }
    if (current == asker) asker->ReceiveEnd(0);
    BeginField();
    return 0;
}

void Questioner::BeginField() {
    current = output;
    nameLength = 0;
    passThrough = false;
    state = LineState::FieldName;
}

std::uint32_t Questioner::HandleFieldName(ConstData text) {
    if (passThrough) {
        output->Receive(text);
        return text.Size();
    }
    const std::uint8_t* colon = std::find(text.begin(), text.end(), std::uint8_t(':'));
    const ConstData namePart(text.begin(), colon);
    if (namePart.Size() > fieldNameCapacity - nameLength) {
        // Too long to be a field name we know: the line is copied as it stands.
        current = output;
        output->Receive(BufferedName());
        output->Receive(text);
        nameLength = 0;
        passThrough = true;
        return text.Size();
    }
    std::copy(namePart.begin(), namePart.end(), nameBuffer.begin() + nameLength);
    nameLength += namePart.Size();
    if (colon == text.end()) return text.Size();
    ChooseReceiverFor(BufferedName());
    nameLength = 0;
    state = LineState::SkipWhiteSpace;
    return namePart.Size() + 1;
}

void Questioner::ChooseReceiverFor(ConstData name) {
    if (IsAnyOf(name, {ConstData("q"), ConstData("x-relevant-when")})) {
        current = output;
        output->Receive(ConstData("Q: "));
        current = asker;
        asker->Start(0);
    } else if (IsAnyOf(name, {ConstData("a"), ConstData("e"), ConstData("t"), ConstData("i")})) {
        current = &IgnoreLineReceiver::Instance();
    } else {
        current = output;
        output->Receive(name);
        output->Receive(ConstData(":"));
    }
}

std::uint32_t Questioner::EatWhiteSpace(ConstData text) {
    const std::uint8_t* rest = std::find_if_not(
        text.begin(), text.end(), [this](std::uint8_t byte) { return whiteSpace.Contains(byte); });
    if (rest != text.end()) state = LineState::PassText;
    return static_cast<std::uint32_t>(rest - text.begin());
}

std::uint32_t Questioner::PassText(ConstData text) {
    current->Receive(text);
    return text.Size();
}
