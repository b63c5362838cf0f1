// RelevanceSubstitution: relevance in the text of action lines and other agent texts. A part in
// braces ("{expression}") is replaced by the text its expression evaluates to ("{{" stands for a
// brace of its own); one expression can be evaluated as text on its own; and a command line is
// split into the argument vector of a program to start.
//
// Braces: "{{" outside an expression is one "{"; inside an expression "}}" is one "}" and does not
// end it; a "}" outside an expression, and a "{" as the last byte, are plain text.
//
// Argument vectors: arguments are separated by spaces and tabs; a double quote starts a quoted
// part in which blanks are ordinary and \" is a quote of its own, and the next other quote ends
// it; an argument goes on after a closing quote unless a blank or the end follows; quotes that
// open or close parts are dropped; a quote still open at the end drops that argument and the rest.
//
// Evaluations run on the calling thread in the inspector context given; failures are reported by
// the result (and a line of the debug log), not raised.
#pragma once

#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/TimeInterval.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class ExpressionMessageMaker;
class InspectorContext;
class StringGuardReceiver;

class RelevanceSubstitution {
public:
    // Makes the scope that charges the time of a substitution to the content being processed.
    using TimerFunction = std::unique_ptr<ContentEvaluationTimer> (*)();
    // Called before each evaluation (the agent marks its process table for a refresh).
    using BeforeEvaluationFunction = void (*)();
    // Conversions between UTF-8 and the local or the content exchange set: false, after the
    // converter logged the failure with `context`, when the text does not convert.
    using FromUTF8Function = bool (*)(UStringRef<UTF8> text, std::string& out, const char* context);
    using ToUTF8Function = bool (*)(std::string_view text, std::string& out, const char* context);
    // A line of the debug log.
    using DebugLogFunction = void (*)(std::string_view text);

    RelevanceSubstitution() = delete;

    // Installs the conversions; by default those of the agent's transcoding set-up
    // (ClientTranscodeHooks). Only UTF-8 to local is used here (argument vectors); null makes
    // every argument vector fail.
    static void SetTranscodeFunctions(FromUTF8Function utf8ToLocal, FromUTF8Function utf8ToZqv,
                                      ToUTF8Function localToUTF8);
    // Installs the debug log's message and verbose-message writers (null: no line).
    static void SetDebugLog(DebugLogFunction message, DebugLogFunction verbose);

    // Appends `line` to `out` with every part in braces replaced by its result. False when a part
    // has no closing brace or does not evaluate; `out` then holds what came before it.
    // `makeTimer` and `beforeEvaluation` may be null.
    static bool SubstituteStrings(std::string_view line, std::string& out,
                                  InspectorContext* context, TimerFunction makeTimer,
                                  BeforeEvaluationFunction beforeEvaluation);
    // Receives a substitution's text piece by piece, in order; pieces are never empty and are
    // valid only during the call.
    using TextSink = std::function<void(std::string_view piece)>;
    // The same text handed to `sink` as it is made (the literal runs and each value of each
    // part), so that a large result is never held in a copy of its own. On failure the pieces
    // of the failing part that were handed on already stand: the caller drops them.
    static bool SubstituteStrings(std::string_view line, const TextSink& sink,
                                  InspectorContext* context, TimerFunction makeTimer,
                                  BeforeEvaluationFunction beforeEvaluation);
    // Evaluates one expression, coerced to "string", and appends the texts of all its values
    // with nothing between them (a plural result of none appends nothing). False when it does not
    // parse, evaluate or coerce.
    static bool EvaluateRelevanceAsString(std::string_view expression, std::string& out,
                                          InspectorContext* context,
                                          BeforeEvaluationFunction beforeEvaluation);
    // The same for callers that need the result's type, the time taken and an error text: the
    // expression goes through `receiver`, which holds the result (its values are then read from
    // the receiver's evaluator); `typeName` and `elapsed` are set once it parsed; on failure the
    // message maker holds the text.
    static bool EvaluateRelevanceAsString(std::string_view expression,
                                          StringGuardReceiver& receiver, std::string& typeName,
                                          TimeInterval& elapsed, ExpressionMessageMaker& messages,
                                          BeforeEvaluationFunction beforeEvaluation);

    // The argument vector of a command line in the local 8-bit set: a new array of new
    // NUL-terminated strings, ended by a null pointer; free it with FreeArgv. Null when the line
    // holds no argument or an argument does not convert (nothing is left allocated then).
    static char** ConvertToArgv(std::string_view commandLine);
    static void FreeArgv(char** argv);
    // The first argument of a command line by the same rules, after leading ASCII white space;
    // empty for an empty line or an unclosed quote.
    static void GetFirstArgument(std::string& out, std::string_view commandLine);
};

// Owns an argument vector made by ConvertToArgv.
class ArgumentVector {
public:
    explicit ArgumentVector(char** argv) : argv(argv) {}
    ~ArgumentVector() { RelevanceSubstitution::FreeArgv(argv); }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    char** Get() const { return argv; }

private:
    char** argv;
};
