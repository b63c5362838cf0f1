// RelevanceSubstitution: the brace scan, the two evaluations of one expression, and the
// splitting of command lines into argument vectors.
#include "agent/eval/substitution/RelevanceSubstitution.h"

#include "agent/eval/context/StringGuardReceiver.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/Stopwatch.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace {

RelevanceSubstitution::FromUTF8Function utf8ToLocal = &ClientUTF8ToLocal;
RelevanceSubstitution::DebugLogFunction debugLog = nullptr;
RelevanceSubstitution::DebugLogFunction verboseLog = nullptr;

void Debug(std::string_view text) {
    if (debugLog) debugLog(text);
}

void Verbose(std::string_view text) {
    if (verboseLog) verboseLog(text);
}

std::string_view TextOf(ConstData bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

// Feeds the expression to the receiver as its one clause.
void Feed(StringGuardReceiver& receiver, std::string_view expression) {
    receiver.Start();
    receiver.Receive(ConstData(expression));
    receiver.ReceiveEnd();
}

bool IsArgumentSeparator(char c) {
    return c == ' ' || c == '\t';
}

// The arguments of a command line; an argument whose quote stays open, and everything after it,
// are dropped.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && IsArgumentSeparator(line[at]))
            ++at;
        if (at >= line.size()) return arguments;
        std::string argument;
        while (at < line.size() && !IsArgumentSeparator(line[at])) {
            if (line[at] != '"') {
                argument += line[at++];
                continue;
            }
            ++at;
            bool closed = false;
            while (at < line.size()) {
                if (line[at] == '\\' && at + 1 < line.size() && line[at + 1] == '"') {
                    argument += '"';
                    at += 2;
                } else if (line[at] == '"') {
                    closed = true;
                    ++at;
                    break;
                } else {
                    argument += line[at++];
                }
            }
            if (!closed) return arguments;
        }
        arguments.push_back(std::move(argument));
    }
}

} // namespace

void RelevanceSubstitution::SetTranscodeFunctions(FromUTF8Function toLocal, FromUTF8Function,
                                                  ToUTF8Function) {
    utf8ToLocal = toLocal;
}

void RelevanceSubstitution::SetDebugLog(DebugLogFunction message, DebugLogFunction verbose) {
    debugLog = message;
    verboseLog = verbose;
}

namespace {

// Where a substitution's text goes: appended to a string, which drops a failed part's pieces
// again, or handed piece by piece to a caller's sink, which keeps what it was given.
class StringOut {
public:
    explicit StringOut(std::string& out) : out(out) {}
    void Append(std::string_view piece) { out.append(piece); }
    std::size_t Mark() const { return out.size(); }
    void Undo(std::size_t mark) { out.resize(mark); }

private:
    std::string& out;
};

class SinkOut {
public:
    explicit SinkOut(const RelevanceSubstitution::TextSink& sink) : sink(sink) {}
    void Append(std::string_view piece) {
        if (!piece.empty()) sink(piece);
    }
    std::size_t Mark() const { return 0; }
    void Undo(std::size_t) {}

private:
    const RelevanceSubstitution::TextSink& sink;
};

// The values of one expression, coerced to "string", each handed on as it is read: the text is
// never gathered in a copy of its own.
template <class Out>
bool EvaluateInto(std::string_view expression, Out& out, InspectorContext* context,
                  RelevanceSubstitution::BeforeEvaluationFunction beforeEvaluation) {
    if (verboseLog)
        Verbose("RelevanceSubstitution::EvaluateRelevanceAsString() entering, input = " +
                std::string(expression));
    if (beforeEvaluation) beforeEvaluation();
    const std::size_t mark = out.Mark();
    try {
        StringGuardReceiver receiver(context);
        receiver.Reset();
        Feed(receiver, expression);
        if (!receiver.IsValid()) {
            Debug("RelevanceSubstitution::EvaluateRelevanceAsString() expr not Comprehensible. "
                  "Exiting");
            return false;
        }
        receiver.CloseExpression();
        try {
            receiver.Evaluator().Coerce("string", "string");
        } catch (...) {
            Debug("RelevanceSubstitution::EvaluateRelevanceAsString() not FoundGuard. Exiting");
            return false;
        }
        Verbose("RelevanceSubstitution::EvaluateRelevanceAsString() evaluating the expression");
        RawInspectorEvaluator& evaluator = receiver.Evaluator();
        for (const void* value = evaluator.FirstValue(); value != nullptr;
             value = evaluator.NextValue())
            out.Append(TextOf(static_cast<const inspector_string*>(value)->Bytes()));
        Verbose("RelevanceSubstitution::EvaluateRelevanceAsString() exiting.");
        return true;
    } catch (const DebuggableException& e) {
        const UStringRef<UTF8> text = e.uwhat();
        Debug("RelevanceSubstitution::EvaluateRelevanceAsString() error DebuggableException: " +
              UTF8ToStd(text));
    } catch (const std::exception&) {
        Debug("RelevanceSubstitution::EvaluateRelevanceAsString() error.");
    } catch (...) {
        Debug("RelevanceSubstitution::EvaluateRelevanceAsString() exception. Exiting");
    }
    out.Undo(mark);
    return false;
}

template <class Out>
bool SubstituteInto(std::string_view line, Out& out, InspectorContext* context,
                    RelevanceSubstitution::TimerFunction makeTimer,
                    RelevanceSubstitution::BeforeEvaluationFunction beforeEvaluation) {
    if (verboseLog)
        Verbose("RelevanceSubstitution::SubstituteStrings() entering, input = " +
                std::string(line));
    if (line.empty()) return true;
    const std::unique_ptr<ContentEvaluationTimer> timer = makeTimer ? makeTimer() : nullptr;
    std::size_t literal = 0;
    std::size_t at = 0;
    // A "{" as the last byte is plain text, so the scan stops before it.
    while (at + 1 < line.size()) {
        if (line[at] != '{') {
            ++at;
            continue;
        }
        if (line[at + 1] == '{') {
            out.Append(line.substr(literal, at + 1 - literal));
            at += 2;
            literal = at;
            continue;
        }
        out.Append(line.substr(literal, at - literal));
        std::string expression;
        std::size_t end = at + 1;
        bool closed = false;
        while (end < line.size()) {
            if (line[end] != '}') {
                expression += line[end++];
            } else if (end + 1 < line.size() && line[end + 1] == '}') {
                expression += '}';
                end += 2;
            } else {
                closed = true;
                break;
            }
        }
        if (!closed) {
            Debug("RelevanceSubstitution::SubstituteStrings() error, can't find matching '}'");
            return false;
        }
        if (!EvaluateInto(expression, out, context, beforeEvaluation)) {
            Debug("RelevanceSubstitution::SubstituteStrings() error, returning false");
            return false;
        }
        at = end + 1;
        literal = at;
    }
    out.Append(line.substr(literal));
    Verbose("RelevanceSubstitution::SubstituteStrings() exiting");
    return true;
}

} // namespace

bool RelevanceSubstitution::SubstituteStrings(std::string_view line, std::string& out,
                                              InspectorContext* context, TimerFunction makeTimer,
                                              BeforeEvaluationFunction beforeEvaluation) {
    StringOut into(out);
    return SubstituteInto(line, into, context, makeTimer, beforeEvaluation);
}

bool RelevanceSubstitution::SubstituteStrings(std::string_view line, const TextSink& sink,
                                              InspectorContext* context, TimerFunction makeTimer,
                                              BeforeEvaluationFunction beforeEvaluation) {
    SinkOut into(sink);
    return SubstituteInto(line, into, context, makeTimer, beforeEvaluation);
}

bool RelevanceSubstitution::EvaluateRelevanceAsString(std::string_view expression, std::string& out,
                                                      InspectorContext* context,
                                                      BeforeEvaluationFunction beforeEvaluation) {
    StringOut into(out);
    return EvaluateInto(expression, into, context, beforeEvaluation);
}

bool RelevanceSubstitution::EvaluateRelevanceAsString(std::string_view expression,
                                                      StringGuardReceiver& receiver,
                                                      std::string& typeName, TimeInterval& elapsed,
                                                      ExpressionMessageMaker& messages,
                                                      BeforeEvaluationFunction beforeEvaluation) {
    if (beforeEvaluation) beforeEvaluation();
    receiver.Reset();
    Stopwatch stopwatch;
    stopwatch.Start();
    try {
        Feed(receiver, expression);
        receiver.CloseExpression();
    } catch (...) {
        messages.HandleParsingException();
        return false;
    }
    stopwatch.Stop();
    elapsed = stopwatch.ElapsedTime();
    typeName.assign(TextOf(receiver.Evaluator().PrecoercionTypeName()));
    try {
        receiver.Evaluator().Coerce("string", "string");
    } catch (...) {
        messages.HandleCoercionException();
        return false;
    }
    return true;
}

char** RelevanceSubstitution::ConvertToArgv(std::string_view commandLine) {
    const std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty()) return nullptr;
    char** argv = static_cast<char**>(std::calloc(arguments.size() + 1, sizeof(char*)));
    if (argv == nullptr) return nullptr;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string local;
        if (utf8ToLocal == nullptr || !utf8ToLocal(StdToUTF8Ref(arguments[i]), local,
                                                   "RelevanceSubstitution::ConvertToArgv")) {
            FreeArgv(argv);
            return nullptr;
        }
        argv[i] = static_cast<char*>(std::malloc(local.size() + 1));
        if (argv[i] == nullptr) {
            FreeArgv(argv);
            return nullptr;
        }
        std::memcpy(argv[i], local.c_str(), local.size() + 1);
    }
    return argv;
}

void RelevanceSubstitution::FreeArgv(char** argv) {
    if (argv == nullptr) return;
    for (char** argument = argv; *argument != nullptr; ++argument)
        std::free(*argument);
    std::free(argv);
}

void RelevanceSubstitution::GetFirstArgument(std::string& out, std::string_view commandLine) {
    const ConstData trimmed = TrimLeadingAsciiWhitespace(ConstData(commandLine));
    const std::vector<std::string> arguments = SplitCommandLine(TextOf(trimmed));
    out = arguments.empty() ? std::string() : arguments.front();
}
