// The terminal toolkit of the command-line process. Answers are read from standard input one
// byte at a time, so that nothing after the line end is taken from a caller or a child that reads
// the same input next.
#include "agent/main/commands/CommandLine.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "foundation/text/transcoding/LocalString.h"

#include <pwd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

std::atomic<bool> gQuietMode{false};

// The text in the local character set, or its UTF-8 bytes when that set cannot hold it.
std::string LocalOrUTF8Bytes(const UStringRef<UTF8>& text) {
    try {
        return Convert<std::string>(text);
    } catch (const DebuggableException&) {
        return UTF8ToStd(text);
    }
}

// One line of standard input without its line end; `ended` when input ended before a line end.
std::string ReadInputLine(bool& ended) {
    std::string line;
    ended = false;
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(0, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;
            return line;
        }
        if (byte == '\n') return line;
        line += byte;
    }
}

void WriteOptions(const PromptOptions& options) {
    PrintErr(U8("["));
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (i > 0) PrintErr(U8("/"));
        if (!options[i].empty()) PrintErr(options[i].front().Ref());
    }
    PrintErr(U8("]"));
}

// Switches the echo off for its lifetime; on the way out writes the line end that the hidden
// Enter key did not show and switches the echo on, whether the answer came or an error.
class HiddenInput {
public:
    HiddenInput() { SetTerminalEcho(false); }
    ~HiddenInput() {
        try {
            PrintErrLn(U8(""));
        } catch (...) {
        }
        SetTerminalEcho(true);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;
};

} // namespace

CLIError::CLIError(const UStringRef<UTF8>& message, int code)
    : message_(message), code_(code), narrow_(LocalOrUTF8Bytes(message)) {}

const char* CLIError::what() const noexcept {
    return narrow_.c_str();
}

UStringRef<UTF8> CLIError::uwhat() const noexcept {
    return message_.Ref();
}

void ThrowCLIError(const UStringRef<UTF8>& message, int code) {
    throw CLIError(message, code);
}

void PrintToCommandLine(const UStringRef<UTF8>& text, bool lineEnd, bool toError) {
    std::FILE* stream = toError ? stderr : stdout;
    const std::string bytes = LocalOrUTF8Bytes(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    if (!lineEnd) return;
    std::fputc('\n', stream);
    std::fflush(stream);
}

void Print(const UStringRef<UTF8>& text) {
    PrintToCommandLine(text, false, false);
}
void PrintLn(const UStringRef<UTF8>& text) {
    PrintToCommandLine(text, true, false);
}
void PrintErr(const UStringRef<UTF8>& text) {
    PrintToCommandLine(text, false, true);
}
void PrintErrLn(const UStringRef<UTF8>& text) {
    PrintToCommandLine(text, true, true);
}

void SetTerminalEcho(bool on) {
    termios modes{};
    if (::tcgetattr(0, &modes) != 0) return;
    if (on)
        modes.c_lflag |= ECHO;
    else
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(0, TCSANOW, &modes);
}

CopiedUString<UTF8> GetPassword(const UStringRef<UTF8>& prompt) {
    CopiedUString<UTF8> answer;
    HiddenInput hidden;
    Prompt(prompt, answer, {}, false, U8(""));
    return answer;
}

CopiedUString<UTF8> Prompt(const UStringRef<UTF8>& prompt, const UStringRef<UTF8>& defaultAnswer) {
    CopiedUString<UTF8> answer;
    Prompt(prompt, answer, {}, false, defaultAnswer);
    return answer;
}

int Prompt(const UStringRef<UTF8>& prompt, const PromptOptions& options, bool retry,
           int defaultIndex) {
    CopiedUString<UTF8> answer;
    const bool hasDefault = defaultIndex >= 0 &&
                            static_cast<std::size_t>(defaultIndex) < options.size() &&
                            !options[static_cast<std::size_t>(defaultIndex)].empty();
    const CopiedUString<UTF8> defaultName =
        hasDefault ? options[static_cast<std::size_t>(defaultIndex)].front()
                   : CopiedUString<UTF8>();
    return Prompt(prompt, answer, options, retry, defaultName.Ref());
}

int Prompt(const UStringRef<UTF8>& prompt, CopiedUString<UTF8>& answer,
           const PromptOptions& options, bool retry, const UStringRef<UTF8>&) {
    PrintErr(prompt);
    for (;;) {
        if (!options.empty()) WriteOptions(options);
        PrintErr(U8(": "));
        bool ended = false;
        const CopiedUString<UTF8> line = LocalTextToUTF8(ReadInputLine(ended));
        if (options.empty()) {
            answer = line;
            return 0;
        }
        const int found = FindOption(options, line.Ref());
        if (found >= 0) {
            answer = line;
            return found;
        }
        // Asking again after the end of input would never end.
        if (!retry || ended) ThrowCLIError(U8("Invalid prompt response."), 6);
    }
}

int FindOption(const PromptOptions& options, const UStringRef<UTF8>& answer) {
    for (std::size_t i = 0; i < options.size(); ++i)
        for (const CopiedUString<UTF8>& name : options[i])
            if (EqualIgnoringCase<UTF8>(name.Ref(), answer)) return static_cast<int>(i);
    return -1;
}

CommandLineParser::CommandLineParser(int argc, char** argv) {
    for (int i = 0; i < argc; ++i)
        if (argv[i]) args_.push_back(LocalTextToUTF8(argv[i]));
}

bool GlobalQuietMode() {
    return gQuietMode.load();
}

void SetGlobalQuietMode(bool quiet) {
    gQuietMode.store(quiet);
}

CopiedUString<UTF8> getUserHomeDirectory() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return CopiedUString<UTF8>();
    return LocalTextToUTF8(found->pw_dir);
}

CopiedUString<UTF8> LocalTextToUTF8(const std::string& bytes) {
    try {
        CopiedUString<UTF8> text(Convert<AutoUString<UTF8>>(bytes).Ref());
        // A UTF-8 locale copies the bytes unchecked.
        if (ValidateEncoding(text.Ref()).IsSuccess()) return text;
    } catch (const DebuggableException&) {
        if (!ValidateEncoding(StdToUTF8Ref(bytes)).IsSuccess()) throw;
        return CopiedUString<UTF8>(StdToUTF8Ref(bytes));
    }
    throw InvalidTextEncoding();
}
