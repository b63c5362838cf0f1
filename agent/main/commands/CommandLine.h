// Talking to a person on a terminal: printing to standard output or error, prompting for an
// answer (free text or one of a list of choices), reading a password without echo, the program's
// arguments, a process-wide quiet-mode flag and the command-line error.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

#include <string>
#include <vector>

// The accepted names of one choice; the first is the one shown.
using PromptOption = std::vector<CopiedUString<UTF8>>;
// The choices of a prompt; a prompt returns the index of the chosen one.
using PromptOptions = std::vector<PromptOption>;

// A failure to show to the person at the command line, with a code for the program's exit.
class CLIError : public DebuggableException {
public:
    CLIError(const UStringRef<UTF8>& message, int code);

    int Code() const { return code_; }
    // The message in the local character set (its UTF-8 bytes where that set cannot hold it).
    const char* what() const noexcept override;
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    CopiedUString<UTF8> message_;
    int code_;
    std::string narrow_;
};

[[noreturn]] void ThrowCLIError(const UStringRef<UTF8>& message, int code);

// Writes `text` in the local character set to standard error when `toError`, else to standard
// output; with `lineEnd` ends the line and flushes. Text the local set cannot hold is written as
// its UTF-8 bytes.
void PrintToCommandLine(const UStringRef<UTF8>& text, bool lineEnd, bool toError);
void Print(const UStringRef<UTF8>& text);
void PrintLn(const UStringRef<UTF8>& text);
void PrintErr(const UStringRef<UTF8>& text);
void PrintErrLn(const UStringRef<UTF8>& text);

// Switches the echo of the terminal on standard input on or off at once; nothing happens when
// standard input is not a terminal.
void SetTerminalEcho(bool on);

// Asks for a password with the echo off and switches it on again, also when reading fails. Not a
// terminal: reads a plain line. At the end of input the answer is empty.
CopiedUString<UTF8> GetPassword(const UStringRef<UTF8>& prompt);

// A free-text question: the line read. `defaultAnswer` is not used (an empty line is an answer).
CopiedUString<UTF8> Prompt(const UStringRef<UTF8>& prompt, const UStringRef<UTF8>& defaultAnswer);

// A choice: writes the prompt, then "[first/names/...]" and ": " to standard error and reads a
// line; returns the index of the option that has the answer as a name (ASCII letters in any
// case). Another answer raises CLIError("Invalid prompt response.", 6) unless `retry`, which asks
// again (without the prompt text) until input ends.
int Prompt(const UStringRef<UTF8>& prompt, const PromptOptions& options, bool retry,
           int defaultIndex);

// The common form: without options the answer is the line and the result 0; with options as
// above, the matching line stored in `answer`.
int Prompt(const UStringRef<UTF8>& prompt, CopiedUString<UTF8>& answer,
           const PromptOptions& options, bool retry, const UStringRef<UTF8>& defaultAnswer);

// The index of the first option that has a name equal to `answer` (ASCII letters in any case);
// -1 when none has.
int FindOption(const PromptOptions& options, const UStringRef<UTF8>& answer);

// The program's arguments, the program name first, as UTF-8.
class CommandLineParser {
public:
    CommandLineParser(int argc, char** argv);

    void SetAppName(const UStringRef<UTF8>& name) { appName_ = name; }
    const CopiedUString<UTF8>& AppName() const { return appName_; }
    const std::vector<CopiedUString<UTF8>>& GetArgs() const { return args_; }

private:
    CopiedUString<UTF8> appName_;
    std::vector<CopiedUString<UTF8>> args_;
};

bool GlobalQuietMode();
void SetGlobalQuietMode(bool quiet);

// The home folder of the real user from the password database; empty when it has no entry.
CopiedUString<UTF8> getUserHomeDirectory();

// Text in the local character set as UTF-8: decoded by the locale, or kept as it is when it is
// UTF-8 the locale cannot decode. Raises the locale's decoding error, or InvalidTextEncoding in a
// UTF-8 locale, for anything else.
CopiedUString<UTF8> LocalTextToUTF8(const std::string& bytes);
