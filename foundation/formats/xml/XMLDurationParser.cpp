// XMLDurationParser: the character-by-character reading of a duration text.
#include "foundation/formats/xml/XMLDurationParser.h"

#include "foundation/core/bytes/Ascii.h"

namespace {

constexpr std::uint32_t microsecondsPerSecond = 1000000;
constexpr std::uint32_t scaleLimit = 10 * microsecondsPerSecond;

} // namespace

XMLDurationError::XMLDurationError()
    : ExceptionPL(U8("Could not convert XMLDuration to TimeInterval")) {}

XMLDurationOverflow::XMLDurationOverflow()
    : XMLDurationError(
          U8("Could not convert XMLDuration to TimeInterval due to integer overflow.")) {}

XMLDurationTooPrecise::XMLDurationTooPrecise()
    : XMLDurationError(U8("Could not convert XMLDuration to TimeInterval: cannot handle more than "
                          "microsecond precision.")) {}

void XMLDurationParser::ParseDuration(const std::string& text) {
    for (const char character : text)
        Accept(static_cast<std::uint8_t>(character));
    if (digitsPending_ || fractionOpen_ || !hasPart_) throw XMLDurationError();
}

void XMLDurationParser::Accept(std::uint8_t character) {
    if (digitsAllowed_ && Ascii::Numeric().Contains(character)) return AcceptDigit(character);
    if (!allowed_.Contains(character)) throw XMLDurationError();
    switch (character) {
    case '-':
        negative_ = true;
        allowed_.Remove('-');
        return;
    case 'P':
        allowed_ = ByteSet::Of("DT");
        digitsAllowed_ = true;
        number_ = 0;
        scale_ = 1;
        digitsPending_ = false;
        return;
    case 'D':
        days_ = TakeNumber();
        digitsAllowed_ = false;
        allowed_.Remove('D');
        return CompletePart();
    case 'T':
        if (digitsPending_) throw XMLDurationError();
        allowed_ = ByteSet::Of("HM.S");
        digitsAllowed_ = true;
        hasPart_ = false;
        number_ = 0;
        scale_ = 1;
        return;
    case 'H':
        hours_ = TakeNumber();
        allowed_.Remove('H');
        return CompletePart();
    case 'M':
        minutes_ = TakeNumber();
        allowed_.Remove('H');
        allowed_.Remove('M');
        return CompletePart();
    case '.':
        wholeSeconds_ = TakeNumber();
        fractionOpen_ = true;
        allowed_.Remove('H');
        allowed_.Remove('M');
        allowed_.Remove('.');
        number_ = 0;
        scale_ = 1;
        digitsPending_ = false;
        return;
    case 'S':
        if (fractionOpen_) {
            const std::uint32_t fraction = TakeNumber();
            if (scale_ > microsecondsPerSecond) throw XMLDurationTooPrecise();
            seconds_ = wholeSeconds_;
            microseconds_ = fraction * (microsecondsPerSecond / scale_);
        } else {
            seconds_ = TakeNumber();
        }
        fractionOpen_ = false;
        digitsAllowed_ = false;
        allowed_ = ByteSet();
        return CompletePart();
    default:
        throw XMLDurationError();
    }
}

void XMLDurationParser::AcceptDigit(std::uint8_t digit) {
    const std::uint64_t grown = std::uint64_t{number_} * 10 + (digit - '0');
    if (grown > 0xFFFFFFFFu) throw XMLDurationOverflow();
    number_ = static_cast<std::uint32_t>(grown);
    if (scale_ < scaleLimit) scale_ *= 10;
    digitsPending_ = true;
}

std::uint32_t XMLDurationParser::TakeNumber() {
    if (!digitsPending_) throw XMLDurationError();
    return number_;
}

void XMLDurationParser::CompletePart() {
    hasPart_ = true;
    number_ = 0;
    scale_ = 1;
    digitsPending_ = false;
}
