// JSONParser: a push parser for JSON text. It is a UTF-8 text receiver that takes the document in
// chunks of any size, keeps its whole state between chunks and reports what it recognises as
// events to a JSONReceiver. It builds no values, never looks beyond the byte in hand, and nests
// on an explicit stack of pending steps, so a deep document costs heap, not call stack.
//
// The accepted language is RFC 8259 JSON with these differences:
//  - bytes 00-1F inside strings are accepted unescaped and passed on as they are;
//  - string bytes need not be valid UTF-8; they are passed on as they are;
//  - one leading UTF-8 byte-order mark is skipped;
//  - integers must fit a signed 64-bit value, or an unsigned one when not negative (those from
//    2^63 on are reported as unsigned integers); larger integers are rejected, not approximated;
//  - a number with a fraction or an exponent is a float; one beyond the double range is rejected;
//  - a number literal longer than 128 bytes throws DataOverflow.
// Every other syntax error throws InvalidJSON; events already sent stay sent.
#pragma once

#include "foundation/core/bytes/ArrayOf.h"
#include "foundation/formats/json/JSONReceiver.h"
#include "foundation/text/strings/UTextReceiver.h"

#include <cstdint>
#include <vector>

class JSONParser : public UTextReceiver<UTF8> {
public:
    // An idle parser with no receiver.
    JSONParser() = default;
    JSONParser(const JSONParser&) = delete;
    JSONParser& operator=(const JSONParser&) = delete;

    // Binds the receiver of the events (replacing any earlier one) and returns the parser as the
    // text receiver to feed.
    UTextReceiver<UTF8>& operator()(JSONReceiver& receiver);

    // Begins a document: sends BeginDocument. A parser can parse one document after another, each
    // from its own Start; after an exception it must be started afresh.
    void Start(const UTF8& tag) override;
    // The next bytes of the document. Throws JSONParserNotStarted outside Start .. ReceiveEnd, and
    // InvalidJSON again after a failure.
    void Receive(ConstArrayOf<std::uint8_t> units) override;
    // Ends the document: sends the last number, if one is pending, and EndDocument, or throws
    // InvalidJSON when the document is empty or incomplete.
    void ReceiveEnd() override;

private:
    enum class Step : std::uint8_t {
        Idle,
        Failed,
        IgnoreByteOrderMark,
        IgnoreWhitespace,
        ParseValue,
        ParseObject,
        ContinueObject,
        ParseColon,
        ParseString,
        ParseArray,
        ContinueArray,
        ParseTrue,
        ParseFalse,
        ParseNull,
        ParseStringBody,
        ParseEscape,
        ParseUnicode,
        ParseLowSurrogate,
        ParseNumber,
        StartNumber,
        ParseDigits,
        MaybeParseDigits,
        ParseFraction,
        ParseExponent,
        ParseExponentSign,
    };
    enum class NumberMode : std::uint8_t { Integer, Fraction, Exponent };
    using Window = ConstBufferOf<std::uint8_t>;

    static constexpr std::uint32_t numberCapacity = 128;

    void Run(Window& window);
    void Call(Step step, Window& window);
    void Push(Step step) { stack_.push_back(step); }
    void Pop();
    JSONReceiver& Events() const;

    void IgnoreByteOrderMark(Window& window);
    void IgnoreWhitespace(Window& window);
    void ParseValue(Window& window);
    void ParseObject(Window& window);
    void ContinueObject(Window& window);
    void BeginMember(Window& window);
    void BeginElement(Window& window);
    void SkipWhitespaceNext(Window& window);
    void ExpectByte(Window& window, std::uint8_t expected, Step next);
    void ParseArray(Window& window);
    void ContinueArray(Window& window);
    void ParseLiteral(Window& window, const char* literal);
    void ParseStringBody(Window& window);
    void ParseEscape(Window& window);
    void ParseUnicode(Window& window);
    void MaybeSendUnicode();
    void ParseLowSurrogate(Window& window);
    // Reads a number that lies whole in the window; false, consuming nothing, otherwise.
    bool ParseWholeNumber(Window& window);
    bool SendPlainNumber(const std::uint8_t* begin, const std::uint8_t* end, NumberMode mode);
    void ParseNumber(Window& window);
    void StartNumber(Window& window);
    void ParseDigits(Window& window);
    void MaybeParseDigits(Window& window);
    void ParseFraction(Window& window);
    void ParseExponent(Window& window);
    void ParseExponentSign(Window& window);
    void AppendToNumber(const std::uint8_t* bytes, std::uint32_t count);
    // Consumes the next byte into the number text.
    void TakeIntoNumber(Window& window);
    void SendNumber();

    Step step_ = Step::Idle;
    std::vector<Step> stack_;
    JSONReceiver* receiver_ = nullptr;
    // The string being read is an object key.
    bool key_ = false;
    // The \u escape being read: up to two UTF-16 units, the index of the current one and the
    // count of its hexadecimal digits read so far.
    std::uint16_t units_[2] = {};
    std::uint8_t unit_ = 0;
    std::uint8_t digits_ = 0;
    // Position in the literal being matched: "true", "false", "null", or the "\u" that must
    // follow a high surrogate.
    std::uint8_t match_ = 0;
    NumberMode mode_ = NumberMode::Integer;
    std::uint8_t number_[numberCapacity] = {};
    std::uint32_t numberLength_ = 0;
    std::uint8_t byteOrderMark_[3] = {};
    std::uint8_t byteOrderMarkFill_ = 0;
};
