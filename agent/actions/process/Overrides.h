// Overrides: the vocabulary of an "override" block, which changes how the "run" or "wait" command
// that closes it starts its program. Each line of the block is "keyword=value": Lookup reads one,
// EndOverrideBlock recognises the command line that ends the block, and GetDispositionValue reads
// a disposition on its own (the global override setting). Keywords and named values are compared
// ignoring ASCII case; white space is tab, line feed, carriage return and space.
//
// ProgramExecuteOverrides holds what a block chose, starting from the defaults below;
// ProgramExecuteAttributes carries those choices and the command line to the code that starts
// the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Overrides {

enum KeywordEnum : std::uint32_t {
    completion = 0,
    priority = 1,
    hidden = 2,
    detached = 3,
    runas = 4,
    // 5 is never produced.
    user = 6,
    password = 7,
    asadmin = 8,
    targetuser = 9,
    timeoutSeconds = 10,
    disposition = 11,
    noKeyword = 12,
};

enum ValueEnum : std::uint32_t {
    completionNone = 0,
    completionProcess = 1,
    completionJob = 2,
    priorityNormal = 3,
    priorityLow = 4,
    hiddenFalse = 5,
    hiddenTrue = 6,
    detachedFalse = 7,
    detachedTrue = 8,
    runasAgent = 9,
    runasCurrentUser = 10,
    runasLocalUser = 11,
    userNoValue = 12,
    userName = 13,
    userUnclosedQuote = 14,
    targetUserNoValue = 15,
    targetUserName = 16,
    targetUserUnclosedQuote = 17,
    passwordRequired = 18,
    passwordImpersonate = 19,
    passwordEmpty = 20,
    passwordSystem = 21,
    passwordNotGiven = 22,
    passwordQuoted = 23,
    asadminTrue = 24,
    asadminFalse = 25,
    asadminInteractive = 26,
    asadminEmpty = 27,
    timeoutNoValue = 28,
    timeoutValid = 29,
    dispositionAbandon = 30,
    dispositionTerminate = 31,
    invalidValue = 32,
};

// The command types that have override blocks: "run" and "wait".
inline constexpr std::uint32_t cRunCommandType = 13;
inline constexpr std::uint32_t cWaitCommandType = 14;

// Reads one block line for a command of `commandType`. Any other type than run or wait, an
// unknown keyword or a keyword without "=" give noKeyword and invalidValue. `valueText` is set
// only for "user", "targetuser", "password" and "timeout_seconds" (the name, the password, or
// "'" for an unclosed quote; the numeral for the time-out), `number` only for "timeout_seconds"
// (0 unless the value is valid).
void Lookup(std::uint32_t commandType, std::string_view line, KeywordEnum& keyword,
            ValueEnum& value, std::string& valueText, std::uint32_t& number);

// Whether `line` ends a block opened for the command `keyword`: it is longer than the keyword,
// begins with it (ASCII case ignored, nothing skipped before it) and has white space right after.
bool EndOverrideBlock(std::string_view line, std::string_view keyword);

// "abandon" or "terminate" (each followed by the end or white space, after leading white
// space); anything else gives invalidValue.
void GetDispositionValue(std::string_view text, ValueEnum& value);

} // namespace Overrides

// What an override block chose, starting from the values every block starts from.
struct ProgramExecuteOverrides {
    Overrides::ValueEnum completion = Overrides::completionProcess;
    Overrides::ValueEnum priority = Overrides::priorityNormal;
    Overrides::ValueEnum hidden = Overrides::hiddenFalse;
    Overrides::ValueEnum detached = Overrides::detachedFalse;
    Overrides::ValueEnum runas = Overrides::runasAgent;
    Overrides::ValueEnum user = Overrides::userNoValue;
    Overrides::ValueEnum password = Overrides::passwordNotGiven;
    Overrides::ValueEnum asadmin = Overrides::asadminEmpty;
    Overrides::ValueEnum targetuser = Overrides::targetUserNoValue;
    Overrides::ValueEnum timeout = Overrides::timeoutNoValue;
    Overrides::ValueEnum disposition = Overrides::dispositionAbandon;
    std::string userName;
    std::string targetUserName;
    std::string passwordText;
    std::uint32_t timeoutSeconds = 0;
};

// The choices of a block and the command line, for the code that starts the program. The
// attributes refer to the caller's command line, which must outlive them; the password is a
// private copy, never logged, and wiped when the attributes go.
class ProgramExecuteAttributes {
public:
    ProgramExecuteAttributes(const ProgramExecuteOverrides& overrides,
                             const std::string& commandLine);
    ProgramExecuteAttributes(const ProgramExecuteAttributes& other);
    ProgramExecuteAttributes& operator=(const ProgramExecuteAttributes&) = delete;
    ~ProgramExecuteAttributes();

    Overrides::ValueEnum completion;
    Overrides::ValueEnum priority;
    Overrides::ValueEnum hidden;
    Overrides::ValueEnum detached;
    Overrides::ValueEnum runas;
    Overrides::ValueEnum user;
    Overrides::ValueEnum password;
    Overrides::ValueEnum asadmin;
    Overrides::ValueEnum targetuser;
    Overrides::ValueEnum timeout;
    Overrides::ValueEnum disposition;
    std::string userName;
    std::string targetUserName;
    std::string passwordText;
    std::uint32_t timeoutSeconds;
    const std::string& commandLine;
    std::string message;
    bool valid = true;
};
