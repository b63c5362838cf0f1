// QidAsker: answers one question at a time in the answer-line format of the results files. The
// question's relevance text arrives as pieces between Start and ReceiveEnd; ReceiveEnd evaluates
// it in the asker's inspector context and writes its lines to the output, each beginning with the
// question's id and its postfixes: "m" for a plural question, then "e" for an error or "i" for
// the result type, then ": " and the text. Values are transcoded into the report character set,
// setting values are percent-encoded in two parts (a secret's value left out), and values longer
// than the maximum length are replaced by "...". No failure of the question's text, coercion or
// evaluation leaves the asker: each becomes an error line worded by the message maker.
#pragma once

#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/eval/questions/ovkGuardReceiver.h"
#include "files/analysis/Qider.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/streams/LineReceiver.h"

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::string_view cERRORPOSTFIX = "e";
inline constexpr std::string_view cMULTIPLERESULTSPOSTFIX = "m";
inline constexpr std::string_view cUNCHANGEDPOSTFIX = "u";
inline constexpr std::string_view cFIRSTSAMPLEPOSTFIX = "f";
inline constexpr std::string_view cINSPECTORTYPEPOSTFIX = "i";
inline constexpr std::string_view cTOOBIGIndicator = "...";
inline constexpr std::string_view cNoneIndicator = "None.";
inline constexpr std::string_view cEOL = "\r\n";
inline constexpr std::string_view cTAG_SEPARATOR = ": ";

class QidAsker : public QuestionIdAsker {
public:
    static constexpr std::size_t maximumIdLength = 40;

    // `output` must outlive the asker. Values longer than `maximumLength` characters are replaced;
    // with `typeLines`, each question writes its result-type line and is watched for timed types.
    QidAsker(LineReceiver& output, InspectorContext* context, unsigned long maximumLength,
             bool typeLines);

    // The id that begins every line until the next call; only its first 40 bytes are kept.
    void SetId(ConstData id) override;
    // A new, empty question: not failed, not timed.
    void Reset();

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    using LineReceiver::Receive;
    // Line breaks of the question text are not part of the expression.
    // optional: line breaks of the question text are no part of the expression it evaluates
    void ReceiveLineBreak(Range<std::uint64_t>) override {}
    // Evaluates the question and writes all of its lines.
    void ReceiveEnd(std::uint64_t position) override;

    // Whether the last question's result type was a timed one (type lines on only).
    bool Timed() const { return timed; }
    bool Failed() const { return failed; }
    const TimeInterval& SleepTime() const { return relevance.SleepTime(); }

private:
    void Write(std::string_view text);
    void WriteId(bool plural);
    void LineBreak();
    void WriteErrorLine(bool plural, bool encoded);
    // Writes one line per value; false when a value failed (its error line is written).
    void WriteValues(bool plural, bool setting, bool& wroteValue);
    void WriteValue(ConstData utf8Value, bool plural, bool setting);

    ovkGuardReceiver relevance;
    ExpressionMessageMaker messages;
    LineReceiver& output;
    std::array<char, maximumIdLength> id{};
    std::size_t idLength = 0;
    bool failed = false;
    unsigned long maximumLength;
    bool typeLines;
    bool timed = false;
};
