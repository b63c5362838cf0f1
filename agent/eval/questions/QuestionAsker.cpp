// QuestionAsker: answering one question and writing its result lines.
#include "agent/eval/questions/QuestionAsker.h"

#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/eval/questions/OutputEncoded.h"
#include "agent/eval/questions/ovkGuardReceiver.h"
#include "relevance/engine/registry/InspectorString.h"

#include <string>

QuestionAsker::QuestionAsker(bool encodeHighBytes) : encodeHighBytes(encodeHighBytes) {}

LineReceiver& QuestionAsker::operator()(LineReceiver& out, ovkGuardReceiver& guardReceiver,
                                        ExpressionMessageMaker& messageMaker,
                                        const Switches& switches) {
    output = &out;
    guard = &guardReceiver;
    messages = &messageMaker;
    showErrors = switches.showErrors;
    timing = switches.timing;
    evaluate = switches.evaluate;
    showTypes = switches.showTypes;
    return *this;
}

LineReceiver& QuestionAsker::operator()(LineReceiver& out, ovkGuardReceiver& guardReceiver,
                                        ExpressionMessageMaker& messageMaker, bool errors,
                                        bool time, bool evaluateQuestions, bool types) {
    return (*this)(out, guardReceiver, messageMaker,
                   Switches{.showErrors = errors,
                            .timing = time,
                            .evaluate = evaluateQuestions,
                            .showTypes = types});
}

void QuestionAsker::Reset() {
    failed = false;
    guard->Reset();
}

void QuestionAsker::RestartStopwatch() {
    stopwatch.Reset();
    stopwatch.Start();
}

void QuestionAsker::ResetTimer() {
    if (timing) RestartStopwatch();
}

void QuestionAsker::Start(std::uint64_t) {
    Reset();
    if (timing) RestartStopwatch();
    try {
        guard->Start();
    } catch (...) {
        messages->HandleParsingException();
    }
}

void QuestionAsker::Receive(ConstData text) {
    if (visitor != nullptr) visitor->Reset();
    try {
        guard->Receive(text);
    } catch (...) {
        messages->HandleParsingException();
    }
    if (echo) Write(text);
}

void QuestionAsker::Write(ConstData bytes) {
    output->Receive(bytes);
}

void QuestionAsker::Write(std::string_view text) {
    output->Receive(ConstData(text));
}

void QuestionAsker::LineBreak() {
    output->ReceiveLineBreak({0, 0});
}

void QuestionAsker::WriteConvertedLine(std::string_view prefix, ConstData utf8) {
    // In a UTF-8 locale the conversion would copy the bytes as they are; write them directly.
    if (ClientUTF8IsLocal()) {
        Write(prefix);
        OutputEncoded(utf8, *output, encodeHighBytes);
        LineBreak();
        return;
    }
    std::string local;
    if (ClientUTF8ToLocal(UStringRef<UTF8>(utf8.begin(), utf8.end()), local, "result")) {
        Write(prefix);
        OutputEncoded(ConstData(local), *output, encodeHighBytes);
    } else {
        Write(std::string_view("E: Transcoding Failure of result"));
    }
    LineBreak();
}

void QuestionAsker::WriteErrorLine() {
    WriteConvertedLine("E: ", messages->Message());
}

void QuestionAsker::ReceiveEnd(std::uint64_t) {
    if (echo) LineBreak();
    try {
        guard->ReceiveEnd();
    } catch (...) {
        failed = true;
        messages->HandleParsingException();
    }
    if (!evaluate) return;
    if (!guard->IsValid()) {
        failed = true;
        if (!showErrors) return;
        WriteErrorLine();
        LineBreak();
        return;
    }
    try {
        guard->CloseExpression();
    } catch (...) {
        failed = true;
        messages->HandleParsingException();
    }
    // A question whose clause never opened has no expression to convert.
    if (!failed && guard->IsStarted()) {
        try {
            guard->Evaluator().Coerce("string", "string");
        } catch (...) {
            failed = true;
            messages->HandleCoercionException();
        }
    }
    if (failed) {
        if (showErrors) WriteErrorLine();
        LineBreak();
        return;
    }
    if (!guard->IsStarted()) return;
    if (visitor != nullptr) guard->Evaluator().VisitInspectorExpression(*visitor);
    WriteAnswers();
    if (timing) {
        Write(std::string_view("T: "));
        Write(std::to_string(stopwatch.ElapsedTime().Microseconds()));
        LineBreak();
    }
    if (showTypes) {
        Write(std::string_view("I: "));
        Write(guard->Evaluator().PrecoercionTypeName());
        LineBreak();
    }
    LineBreak();
}

void QuestionAsker::WriteAnswers() {
    RawInspectorEvaluator& evaluator = guard->Evaluator();
    try {
        for (const void* value = evaluator.FirstValue(); value != nullptr;
             value = evaluator.NextValue())
            WriteConvertedLine("A: ", static_cast<const inspector_string*>(value)->Bytes());
    } catch (...) {
        failed = true;
        messages->HandleEvaluationException();
        if (showErrors) WriteErrorLine();
    }
}
