// The JSON push parser: a pushdown automaton whose current step consumes bytes from the front of
// the input window and chooses the next step, with a stack of steps pending for the enclosing
// containers. Plain string bytes are forwarded as whole runs.
#include "foundation/formats/json/JSONParser.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/text/floattext/ReadAsciiFloatingPoint.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint8_t byteOrderMark[3] = {0xEF, 0xBB, 0xBF};
constexpr char escapeIntroducer[] = "\\u";

bool IsWhitespace(std::uint8_t byte) {
    return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t';
}

bool IsDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

bool IsHighSurrogate(std::uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(std::uint16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The first double quote or backslash in begin .. end, or end. Whole blocks of 16 bytes are
// searched at once while they last.
const std::uint8_t* FindQuoteOrSlash(const std::uint8_t* begin, const std::uint8_t* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i slash = _mm_set1_epi8('\\');
    for (; end - begin >= 16; begin += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, slash)));
        if (found) return begin + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    for (; begin != end; ++begin)
        if (*begin == '"' || *begin == '\\') return begin;
    return end;
}

const std::uint8_t* SkipWhitespaceIn(const std::uint8_t* begin, const std::uint8_t* end) {
    while (begin != end && IsWhitespace(*begin))
        ++begin;
    return begin;
}

const std::uint8_t* SkipDigits(const std::uint8_t* begin, const std::uint8_t* end) {
    while (begin != end && IsDigit(*begin))
        ++begin;
    return begin;
}

// The unread bytes of a window, as two pointers.
const std::uint8_t* Front(const ConstBufferOf<std::uint8_t>& window) {
    return window.Unread().begin();
}
const std::uint8_t* Back(const ConstBufferOf<std::uint8_t>& window) {
    return window.Unread().end();
}

// The next byte, not consumed; the window is not empty.
std::uint8_t Peek(const ConstBufferOf<std::uint8_t>& window) {
    return *Front(window);
}

void SendOne(JSONReceiver& receiver, std::uint8_t byte) {
    receiver.Receive(UStringRef<UTF8>(&byte, &byte + 1));
}

} // namespace

UTextReceiver<UTF8>& JSONParser::operator()(JSONReceiver& receiver) {
    receiver_ = &receiver;
    return *this;
}

JSONReceiver& JSONParser::Events() const {
    if (!receiver_) throw StreamTargetNotSet();
    return *receiver_;
}

void JSONParser::Start(const UTF8&) {
    JSONReceiver& events = Events();
    stack_.clear();
    byteOrderMarkFill_ = 0;
    Push(Step::ParseValue);
    step_ = Step::IgnoreByteOrderMark;
    try {
        events.BeginDocument();
    } catch (...) {
        step_ = Step::Failed;
        throw;
    }
}

void JSONParser::Receive(ConstArrayOf<std::uint8_t> units) {
    if (step_ == Step::Idle) throw JSONParserNotStarted();
    if (step_ == Step::Failed) throw InvalidJSON();
    Window window(units);
    try {
        Run(window);
    } catch (...) {
        step_ = Step::Failed;
        throw;
    }
}

void JSONParser::ReceiveEnd() {
    if (step_ == Step::Idle) throw JSONParserNotStarted();
    if (step_ == Step::Failed) throw InvalidJSON();
    try {
        // A document shorter than a byte-order mark is still waiting in the buffer.
        if (step_ == Step::IgnoreByteOrderMark) {
            step_ = Step::IgnoreWhitespace;
            Window buffered(
                ConstArrayOf<std::uint8_t>(byteOrderMark_, byteOrderMark_ + byteOrderMarkFill_));
            Run(buffered);
        }
        // An open object or array, or no value at all.
        if (!stack_.empty()) throw InvalidJSON();
        switch (step_) {
        case Step::MaybeParseDigits:
        case Step::ParseFraction:
        case Step::ParseExponent:
            SendNumber();
            break;
        case Step::IgnoreWhitespace:
            break;
        default:
            // Inside a string, a literal, an escape, or a number that lacks digits.
            throw InvalidJSON();
        }
        step_ = Step::Idle;
        Events().EndDocument();
    } catch (...) {
        step_ = Step::Failed;
        throw;
    }
}

void JSONParser::Run(Window& window) {
    // Every step either consumes input or changes the step, so the loop ends.
    while (!window.IsEmpty())
        Call(step_, window);
}

void JSONParser::Call(Step step, Window& window) {
    switch (step) {
    case Step::Idle:
    case Step::Failed:
        throw InvalidJSON();
    case Step::IgnoreByteOrderMark:
        return IgnoreByteOrderMark(window);
    case Step::IgnoreWhitespace:
        return IgnoreWhitespace(window);
    case Step::ParseValue:
        return ParseValue(window);
    case Step::ParseObject:
        return ParseObject(window);
    case Step::ContinueObject:
        return ContinueObject(window);
    case Step::ParseColon:
        return ExpectByte(window, ':', Step::IgnoreWhitespace);
    case Step::ParseString:
        return ExpectByte(window, '"', Step::ParseStringBody);
    case Step::ParseArray:
        return ParseArray(window);
    case Step::ContinueArray:
        return ContinueArray(window);
    case Step::ParseTrue:
        return ParseLiteral(window, "true");
    case Step::ParseFalse:
        return ParseLiteral(window, "false");
    case Step::ParseNull:
        return ParseLiteral(window, "null");
    case Step::ParseStringBody:
        return ParseStringBody(window);
    case Step::ParseEscape:
        return ParseEscape(window);
    case Step::ParseUnicode:
        return ParseUnicode(window);
    case Step::ParseLowSurrogate:
        return ParseLowSurrogate(window);
    case Step::ParseNumber:
        return ParseNumber(window);
    case Step::StartNumber:
        return StartNumber(window);
    case Step::ParseDigits:
        return ParseDigits(window);
    case Step::MaybeParseDigits:
        return MaybeParseDigits(window);
    case Step::ParseFraction:
        return ParseFraction(window);
    case Step::ParseExponent:
        return ParseExponent(window);
    case Step::ParseExponentSign:
        return ParseExponentSign(window);
    }
}

void JSONParser::Pop() {
    if (stack_.empty()) throw InvalidJSON();
    step_ = stack_.back();
    stack_.pop_back();
}

void JSONParser::IgnoreByteOrderMark(Window& window) {
    while (byteOrderMarkFill_ < 3 && !window.IsEmpty())
        byteOrderMark_[byteOrderMarkFill_++] = window.Get();
    if (byteOrderMarkFill_ < 3) return;
    step_ = Step::IgnoreWhitespace;
    if (std::memcmp(byteOrderMark_, byteOrderMark, 3) == 0) return;
    Window buffered(ConstArrayOf<std::uint8_t>(byteOrderMark_, byteOrderMark_ + 3));
    Run(buffered);
}

// Skips whitespace; once a byte of something else is in hand, the pending step takes over, and
// when that is a value, it begins reading at once.
void JSONParser::IgnoreWhitespace(Window& window) {
    const std::uint8_t* p = SkipWhitespaceIn(Front(window), Back(window));
    window.Skip(static_cast<std::uint32_t>(p - Front(window)));
    if (p == Back(window)) return;
    Pop();
    if (step_ == Step::ParseValue) ParseValue(window);
}

void JSONParser::ParseValue(Window& window) {
    const std::uint8_t byte = Peek(window);
    switch (byte) {
    case '"':
        window.Skip(1);
        key_ = false;
        Events().BeginString();
        step_ = Step::ParseStringBody;
        return ParseStringBody(window);
    case '[':
        window.Skip(1);
        Events().BeginArray();
        Push(Step::ParseArray);
        return SkipWhitespaceNext(window);
    case '{':
        window.Skip(1);
        Events().BeginObject();
        Push(Step::ParseObject);
        return SkipWhitespaceNext(window);
    case 't':
        match_ = 0;
        step_ = Step::ParseTrue;
        return;
    case 'f':
        match_ = 0;
        step_ = Step::ParseFalse;
        return;
    case 'n':
        match_ = 0;
        step_ = Step::ParseNull;
        return;
    default:
        if (byte != '-' && !IsDigit(byte)) throw InvalidJSON();
        numberLength_ = 0;
        mode_ = NumberMode::Integer;
        if (ParseWholeNumber(window)) return;
        step_ = Step::ParseNumber;
        return;
    }
}

// Goes on after a complete token: the whitespace after it is skipped at once, in the same window,
// as the step loop would do next.
void JSONParser::SkipWhitespaceNext(Window& window) {
    step_ = Step::IgnoreWhitespace;
    IgnoreWhitespace(window);
}

// Announces the key of the next member and reads what follows: the key, the colon and the start
// of the value as far as the window holds them, in one go when the key is plain text; anything
// else is left to the member's steps, pushed in their place (the key string on top).
void JSONParser::BeginMember(Window& window) {
    Push(Step::ContinueObject);
    Events().BeginKey();
    key_ = true;
    const std::uint8_t* end = Back(window);
    const std::uint8_t* p = SkipWhitespaceIn(Front(window), end);
    if (p == end || *p != '"') {
        Push(Step::ParseValue);
        Push(Step::ParseColon);
        Push(Step::ParseString);
        return SkipWhitespaceNext(window);
    }
    const std::uint8_t* key = p + 1;
    const std::uint8_t* stop = FindQuoteOrSlash(key, end);
    if (stop == end || *stop != '"') {
        // An escape or the end of the window inside the key.
        window.Skip(static_cast<std::uint32_t>(key - Front(window)));
        Push(Step::ParseValue);
        Push(Step::ParseColon);
        step_ = Step::ParseStringBody;
        return ParseStringBody(window);
    }
    window.Skip(static_cast<std::uint32_t>(stop + 1 - Front(window)));
    if (stop != key) Events().Receive(UStringRef<UTF8>(key, stop));
    Events().EndKey();
    p = SkipWhitespaceIn(Front(window), end);
    if (p == end) {
        Push(Step::ParseValue);
        Push(Step::ParseColon);
        return SkipWhitespaceNext(window);
    }
    if (*p != ':') throw InvalidJSON();
    window.Skip(static_cast<std::uint32_t>(p + 1 - Front(window)));
    Push(Step::ParseValue);
    SkipWhitespaceNext(window);
}

// Pushes the steps of the next array element and reads as much of it as the window holds.
void JSONParser::BeginElement(Window& window) {
    Push(Step::ContinueArray);
    Push(Step::ParseValue);
    SkipWhitespaceNext(window);
}

void JSONParser::ParseObject(Window& window) {
    if (Peek(window) == '}') {
        window.Skip(1);
        Events().EndObject();
        return SkipWhitespaceNext(window);
    }
    BeginMember(window);
}

void JSONParser::ContinueObject(Window& window) {
    const std::uint8_t byte = window.Get();
    if (byte == ',') return BeginMember(window);
    if (byte != '}') throw InvalidJSON();
    Events().EndObject();
    SkipWhitespaceNext(window);
}

void JSONParser::ExpectByte(Window& window, std::uint8_t expected, Step next) {
    if (window.Get() != expected) throw InvalidJSON();
    step_ = next;
    if (next == Step::IgnoreWhitespace)
        IgnoreWhitespace(window);
    else if (next == Step::ParseStringBody)
        ParseStringBody(window);
}

void JSONParser::ParseArray(Window& window) {
    if (Peek(window) == ']') {
        window.Skip(1);
        Events().EndArray();
        return SkipWhitespaceNext(window);
    }
    BeginElement(window);
}

void JSONParser::ContinueArray(Window& window) {
    const std::uint8_t byte = window.Get();
    if (byte == ',') return BeginElement(window);
    if (byte != ']') throw InvalidJSON();
    Events().EndArray();
    SkipWhitespaceNext(window);
}

void JSONParser::ParseLiteral(Window& window, const char* literal) {
    const std::size_t length = std::strlen(literal);
    while (match_ < length && !window.IsEmpty()) {
        if (window.Get() != static_cast<std::uint8_t>(literal[match_])) throw InvalidJSON();
        ++match_;
    }
    if (match_ < length) return;
    if (literal[0] == 'n')
        Events().ReceiveNull();
    else
        Events().ReceiveBool(literal[0] == 't');
    SkipWhitespaceNext(window);
}

void JSONParser::ParseStringBody(Window& window) {
    const std::uint8_t* begin = Front(window);
    const std::uint8_t* end = Back(window);
    const std::uint8_t* stop = FindQuoteOrSlash(begin, end);
    if (stop != begin) {
        Events().Receive(UStringRef<UTF8>(begin, stop));
        window.Skip(static_cast<std::uint32_t>(stop - begin));
    }
    if (stop == end) return;
    if (window.Get() == '\\') {
        step_ = Step::ParseEscape;
        return;
    }
    if (key_)
        Events().EndKey();
    else
        Events().EndString();
    SkipWhitespaceNext(window);
}

void JSONParser::ParseEscape(Window& window) {
    const std::uint8_t byte = window.Get();
    std::uint8_t decoded = 0;
    switch (byte) {
    case '"':
    case '/':
    case '\\':
        decoded = byte;
        break;
    case 'b':
        decoded = 0x08;
        break;
    case 'f':
        decoded = 0x0C;
        break;
    case 'n':
        decoded = 0x0A;
        break;
    case 'r':
        decoded = 0x0D;
        break;
    case 't':
        decoded = 0x09;
        break;
    case 'u':
        unit_ = 0;
        digits_ = 0;
        units_[0] = 0;
        step_ = Step::ParseUnicode;
        return;
    default:
        throw InvalidJSON();
    }
    SendOne(Events(), decoded);
    step_ = Step::ParseStringBody;
}

void JSONParser::ParseUnicode(Window& window) {
    while (digits_ < 4 && !window.IsEmpty()) {
        const std::uint8_t byte = window.Get();
        if (!Ascii::HexDigits().Contains(byte)) throw InvalidJSON();
        units_[unit_] = static_cast<std::uint16_t>(units_[unit_] * 16 + Ascii::HexDigitValue(byte));
        ++digits_;
    }
    if (digits_ == 4) MaybeSendUnicode();
}

// After the fourth digit of a unit: a high surrogate waits for its low half; anything else is
// sent as UTF-8.
void JSONParser::MaybeSendUnicode() {
    if (unit_ == 0 && IsHighSurrogate(units_[0])) {
        unit_ = 1;
        digits_ = 0;
        units_[1] = 0;
        match_ = 0;
        step_ = Step::ParseLowSurrogate;
        return;
    }
    if (unit_ == 0 && IsLowSurrogate(units_[0])) throw InvalidJSON();
    if (unit_ == 1 && !IsLowSurrogate(units_[1])) throw InvalidJSON();
    const AutoUString<UTF8> text =
        Transcode<UTF8, UTF16>(UStringRef<UTF16>(units_, units_ + unit_ + 1));
    Events().Receive(text.Ref());
    step_ = Step::ParseStringBody;
}

void JSONParser::ParseLowSurrogate(Window& window) {
    while (match_ < 2 && !window.IsEmpty()) {
        if (window.Get() != static_cast<std::uint8_t>(escapeIntroducer[match_]))
            throw InvalidJSON();
        ++match_;
    }
    if (match_ == 2) step_ = Step::ParseUnicode;
}

void JSONParser::AppendToNumber(const std::uint8_t* bytes, std::uint32_t count) {
    if (count > numberCapacity - numberLength_) throw DataOverflow();
    std::memcpy(number_ + numberLength_, bytes, count);
    numberLength_ += count;
}

void JSONParser::TakeIntoNumber(Window& window) {
    AppendToNumber(Front(window), 1);
    window.Skip(1);
}

// A number that is well formed, ends inside the window and fits the number buffer is read in one
// go; any other is left to the number steps, which wait for more input or fail as they always do.
bool JSONParser::ParseWholeNumber(Window& window) {
    const std::uint8_t* begin = Front(window);
    const std::uint8_t* end = Back(window);
    const std::uint8_t* p = begin;
    if (*p == '-') ++p;
    if (p == end || !IsDigit(*p)) return false;
    p = *p == '0' ? p + 1 : SkipDigits(p, end);
    NumberMode mode = NumberMode::Integer;
    if (p != end && *p == '.') {
        const std::uint8_t* digits = p + 1;
        p = SkipDigits(digits, end);
        if (p == digits) return false;
        mode = NumberMode::Fraction;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        const std::uint8_t* digits = p;
        p = SkipDigits(digits, end);
        if (p == digits) return false;
        mode = NumberMode::Exponent;
    }
    if (p == end || p - begin > static_cast<std::ptrdiff_t>(numberCapacity)) return false;
    const auto length = static_cast<std::uint32_t>(p - begin);
    window.Skip(length);
    if (!SendPlainNumber(begin, p, mode)) {
        AppendToNumber(begin, length);
        mode_ = mode;
        SendNumber();
    }
    SkipWhitespaceNext(window);
    return true;
}

// The common numbers straight from the input: an integer of up to 18 digits, which cannot
// overflow, and a float that converts within the double range. False, sending nothing, for any
// other, which SendNumber then reads as it reads every number, with the same outcome.
bool JSONParser::SendPlainNumber(const std::uint8_t* begin, const std::uint8_t* end,
                                 NumberMode mode) {
    if (mode == NumberMode::Integer) {
        const bool negative = *begin == '-';
        const std::uint8_t* digit = begin + (negative ? 1 : 0);
        if (end - digit > 18) return false;
        std::int64_t value = 0;
        for (; digit != end; ++digit)
            value = value * 10 + (*digit - '0');
        Events().ReceiveInteger(negative ? -value : value);
        return true;
    }
    double value = 0;
    const auto* first = reinterpret_cast<const char*>(begin);
    const auto* last = reinterpret_cast<const char*>(end);
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last) return false;
    Events().ReceiveFloatingPoint(static_cast<long double>(value));
    return true;
}

void JSONParser::ParseNumber(Window& window) {
    if (Peek(window) == '-') TakeIntoNumber(window);
    step_ = Step::StartNumber;
}

void JSONParser::StartNumber(Window& window) {
    const std::uint8_t byte = Peek(window);
    if (byte == '0') {
        TakeIntoNumber(window);
        step_ = Step::ParseFraction;
    } else if (IsDigit(byte)) {
        mode_ = NumberMode::Integer;
        step_ = Step::ParseDigits;
    } else {
        throw InvalidJSON();
    }
}

void JSONParser::ParseDigits(Window& window) {
    if (!IsDigit(Peek(window))) throw InvalidJSON();
    TakeIntoNumber(window);
    step_ = Step::MaybeParseDigits;
}

void JSONParser::MaybeParseDigits(Window& window) {
    const std::uint8_t* begin = Front(window);
    const std::uint8_t* end = Back(window);
    const std::uint8_t* stop = SkipDigits(begin, end);
    AppendToNumber(begin, static_cast<std::uint32_t>(stop - begin));
    window.Skip(static_cast<std::uint32_t>(stop - begin));
    if (stop == end) return;
    switch (mode_) {
    case NumberMode::Integer:
        step_ = Step::ParseFraction;
        return;
    case NumberMode::Fraction:
        step_ = Step::ParseExponent;
        return;
    case NumberMode::Exponent:
        SendNumber();
        step_ = Step::IgnoreWhitespace;
        return;
    }
}

// An exponent may follow the integer part directly (1e5) as well as a fraction (1.5e5).
void JSONParser::ParseFraction(Window& window) {
    if (Peek(window) == '.') {
        TakeIntoNumber(window);
        mode_ = NumberMode::Fraction;
        step_ = Step::ParseDigits;
        return;
    }
    step_ = Step::ParseExponent;
}

void JSONParser::ParseExponent(Window& window) {
    const std::uint8_t byte = Peek(window);
    if (byte == 'e' || byte == 'E') {
        TakeIntoNumber(window);
        step_ = Step::ParseExponentSign;
        return;
    }
    SendNumber();
    step_ = Step::IgnoreWhitespace;
}

void JSONParser::ParseExponentSign(Window& window) {
    const std::uint8_t byte = Peek(window);
    if (byte == '+' || byte == '-') {
        TakeIntoNumber(window);
    } else if (!IsDigit(byte)) {
        throw InvalidJSON();
    }
    mode_ = NumberMode::Exponent;
    step_ = Step::ParseDigits;
}

// A number with a fraction or an exponent is a float; any other is a signed integer, or an
// unsigned one when it is too large for the signed range.
void JSONParser::SendNumber() {
    const ConstData text(number_, number_ + numberLength_);
    if (mode_ != NumberMode::Integer) {
        ReadAsciiFloatingPoint_Result result;
        try {
            result = ReadAsciiFloatingPoint(text);
        } catch (const NotAFloatingPoint&) {
            throw InvalidJSON();
        }
        // Beyond the double range: rejected like an integer beyond 64 bits, since an infinity
        // could not be written back as JSON.
        if (result.status & ReadAsciiFloatingPoint_Result::overflow) throw InvalidJSON();
        Events().ReceiveFloatingPoint(static_cast<long double>(result.value));
        return;
    }
    std::int64_t value = 0;
    const auto signedResult = TryReadAsciiDecimalNumeral(text, value);
    if (signedResult == ReadNumeralResult::Success) {
        Events().ReceiveInteger(value);
        return;
    }
    std::uint64_t large = 0;
    if (signedResult == ReadNumeralResult::TooLarge &&
        TryReadAsciiDecimalNumeral(text, large) == ReadNumeralResult::Success) {
        Events().ReceiveUnsignedInteger(large);
        return;
    }
    throw InvalidJSON();
}
