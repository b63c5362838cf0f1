// QuestionAsker: evaluates one relevance question at a time and writes its result lines. Between
// Start and ReceiveEnd it collects the question's text in a guard receiver (echoing it to the
// output when echo is on); at the end it parses, coerces to string and evaluates, and writes
// "A: " per value, "E: " for a failure, "T: " (microseconds) when timing, "I: " (the type before
// coercion) when showing types, and an empty line. No failure leaves the asker: each is worded by
// the message maker and written as an "E: " line, or hidden when errors are not shown.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/Stopwatch.h"
#include "foundation/text/streams/LineReceiver.h"
#include "relevance/engine/expressions/Expression.h"

#include <cstdint>
#include <string_view>

class ExpressionMessageMaker;
class ovkGuardReceiver;

// A visitor that the asker resets before every piece of question text and lets walk each
// expression before it is evaluated.
class ResettableExpressionVisitor : public InspectorExpressionVisitor {
public:
    virtual void Reset() = 0;
};

class QuestionAsker final : public LineReceiver {
public:
    // What the asker writes besides the answers.
    struct Switches {
        // "E: " lines for failures.
        bool showErrors = true;
        // A "T: " line per question.
        bool timing = false;
        // Off: questions are parsed but never evaluated.
        bool evaluate = true;
        // An "I: " line per question.
        bool showTypes = false;
    };

    // Answers and messages are written with bytes 128-255 %-encoded when encodeHighBytes is on.
    explicit QuestionAsker(bool encodeHighBytes);

    // Binds the collaborators (not owned) and the switches; returns the asker.
    LineReceiver& operator()(LineReceiver& out, ovkGuardReceiver& guard,
                             ExpressionMessageMaker& messages, const Switches& switches);
    // The same with the four switches in the order of Switches.
    LineReceiver& operator()(LineReceiver& out, ovkGuardReceiver& guard,
                             ExpressionMessageMaker& messages, bool showErrors, bool timing,
                             bool evaluate, bool showTypes);

    // Copy the question text to the output (on after construction).
    void SetEcho(bool on) { echo = on; }
    // Null for none.
    void SetVisitor(ResettableExpressionVisitor* newVisitor) { visitor = newVisitor; }

    // Clears the failure and resets the guard receiver.
    void Reset();
    // Restarts the timer when timing, so that the time excludes waiting for input.
    void ResetTimer();
    bool Failed() const { return failed; }

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    using LineReceiver::Receive;
    // Line breaks inside a question are not part of its text.
    // optional: line breaks inside a question are no part of the expression it evaluates
    void ReceiveLineBreak(Range<std::uint64_t>) override {}
    // Ends, evaluates and answers the question.
    void ReceiveEnd(std::uint64_t position) override;

private:
    void Write(ConstData bytes);
    void Write(std::string_view text);
    void LineBreak();
    // `prefix` and the UTF-8 text converted to the local set and %-encoded, or the transcoding
    // failure line; then a line break.
    void WriteConvertedLine(std::string_view prefix, ConstData utf8);
    void WriteErrorLine();
    void RestartStopwatch();
    // Writes one "A: " line per value; a failure of the evaluation ends them with its "E: " line.
    void WriteAnswers();

    ovkGuardReceiver* guard = nullptr;
    ExpressionMessageMaker* messages = nullptr;
    LineReceiver* output = nullptr;
    bool encodeHighBytes;
    Stopwatch stopwatch;
    bool failed = false;
    bool showErrors = false;
    bool timing = false;
    bool evaluate = false;
    bool showTypes = false;
    bool echo = true;
    ResettableExpressionVisitor* visitor = nullptr;
};
