// ActionSyntaxError: the errors of the action language, each with the number of the script line
// at which it was found and a fixed message (uwhat). Each kind is a class of its own; the
// language's readers raise them, and the running action echoes the message as the failure of the
// command and ends the action as failed.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>
#include <string>
#include <string_view>

class ActionSyntaxError : public DebuggableException {
public:
    static constexpr std::string_view defaultMessage = "Non-specific syntax error.";

    explicit ActionSyntaxError(std::int32_t lineNumber, std::string_view message = defaultMessage)
        : lineNumber(lineNumber), message(message) {}

    std::int32_t LineNumber() const { return lineNumber; }
    const char* what() const noexcept override { return message.c_str(); }
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    std::int32_t lineNumber;
    std::string message;
};

// One class per kind, always raised with its own message.
#define ZEL_ACTION_SYNTAX_ERROR(Name, text)                                                        \
    class Name : public ActionSyntaxError {                                                        \
    public:                                                                                        \
        static constexpr std::string_view fixedMessage = text;                                     \
        explicit Name(std::int32_t lineNumber) : ActionSyntaxError(lineNumber, fixedMessage) {}    \
    }

ZEL_ACTION_SYNTAX_ERROR(UnknownCommand, "Unknown action command.");
ZEL_ACTION_SYNTAX_ERROR(RelevanceSubstitutionSyntaxError,
                        "Relevance substitution missing trailing '}'.");
ZEL_ACTION_SYNTAX_ERROR(MissingCreateFileDelimiter,
                        "Missing 'createfile until' end delimiter definition.");
ZEL_ACTION_SYNTAX_ERROR(MissingCreateFileEndDelimiter,
                        "Missing 'createfile until' end delimiter in action.");
ZEL_ACTION_SYNTAX_ERROR(MissingOverrideDelimiter,
                        "Missing 'override' end delimiter in definition.");
ZEL_ACTION_SYNTAX_ERROR(UnknownOverrideCommand, "Overrides not available for this command.");
ZEL_ACTION_SYNTAX_ERROR(MissingOverrideCommandTerminator,
                        "Missing 'override' end delimiter in action.");
ZEL_ACTION_SYNTAX_ERROR(UnknownOverrideCommandKeyword,
                        "Override keyword is unknown for this command.");
ZEL_ACTION_SYNTAX_ERROR(UnknownOverrideCommandValue, "Override value is unknown for this keyword.");
ZEL_ACTION_SYNTAX_ERROR(InvalidOverrideCommandValue, "Override value is invalid for this keyword.");
ZEL_ACTION_SYNTAX_ERROR(ElseifWithoutIf, "ElseIf encountered without If.");
ZEL_ACTION_SYNTAX_ERROR(ElseifAfterElse, "Elseif encountered after Else.");
ZEL_ACTION_SYNTAX_ERROR(ElseWithoutIf, "Else encountered without If.");
ZEL_ACTION_SYNTAX_ERROR(ElseAfterElse, "Else encountered after Else.");
ZEL_ACTION_SYNTAX_ERROR(EndifWithoutIf, "Endif encountered without If.");
ZEL_ACTION_SYNTAX_ERROR(InvalidInsidePrefetchBlock, "Command invalid inside prefetch block.");
ZEL_ACTION_SYNTAX_ERROR(InvalidOutsidePrefetchBlock, "Command invalid outside prefetch block.");
ZEL_ACTION_SYNTAX_ERROR(RelevanceSubstitutionNotAllowed, "Relevance substitution not allowed.");
ZEL_ACTION_SYNTAX_ERROR(MultiplePrefetchBlocks, "Only a single begin prefetch block is allowed.");
ZEL_ACTION_SYNTAX_ERROR(InvalidPrefetchBlockLocation,
                        "Only comments and blank lines are allowed before prefetch block.");
ZEL_ACTION_SYNTAX_ERROR(MissingBeginPrefetchBlock,
                        "End prefetch block found before begin prefetch block.");
// A condition of "if" or "elseif" whose relevance could not be substituted.
ZEL_ACTION_SYNTAX_ERROR(SubstitutionError, "Relevance substitution error.");
// The secure parameters of an action could not be deciphered (line number 0).
ZEL_ACTION_SYNTAX_ERROR(ActionParameterDecryptionFailure, "Action Parameter Decryption Failure.");

#undef ZEL_ACTION_SYNTAX_ERROR
