// ICUResult and CharacterSetResult: the status of an ICU call as a value that can be returned or
// thrown. ICU's codes keep their meaning: zero or negative is success (negative values are
// warnings), positive is failure. CharacterSetResult adds the input a conversion failed on.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <unicode/utypes.h>

#include <cstddef>
#include <string>
#include <utility>

class ICUResult : public DebuggableException {
public:
    ICUResult() = default;
    // `context` names the ICU function the code came from; null or "" for none.
    explicit ICUResult(UErrorCode code, const char* context = nullptr);
    ICUResult(const ICUResult&) = default;
    ICUResult& operator=(const ICUResult&) = default;
    ~ICUResult() override = default;

    // The text of MakeErrorMessage(), valid until the result changes or ends. Never
    // throws: when the message cannot be built, the dynamic class name is returned instead.
    const char* what() const noexcept override;
    UStringRef<UTF8> uwhat() const noexcept override;

    virtual bool IsSuccess() const { return code_ <= U_ZERO_ERROR; }
    virtual UErrorCode ErrorCode() const { return code_; }
    // ICU's name of the code, for example "U_INVALID_CHAR_FOUND".
    virtual std::string ErrorName() const;
    // "UErrorCode=<code> [<name>]", followed by " in <context>" when there is a context.
    virtual std::string MakeErrorMessage() const;

    bool IsFailure() const { return !IsSuccess(); }
    const std::string& Context() const { return context_; }
    void SetContext(const char* context) { context_ = context ? context : ""; }

    // The code as ICU's in/out status argument: set the context, pass Status() to the ICU call.
    UErrorCode* Status() { return &code_; }
    void SetErrorCode(UErrorCode code) { code_ = code; }

private:
    UErrorCode code_ = U_ZERO_ERROR;
    std::string context_;
    mutable std::string message_;
};

// The result of a character-set conversion: an ICUResult with the input units the converter
// failed on and an optional label (the caller's name for the conversion) shown in front of the
// message.
class CharacterSetResult : public ICUResult {
public:
    // The most input units one result records; longer reports are cut.
    static constexpr std::size_t kMaxInvalidInputUnits = 127;

    CharacterSetResult() = default;
    // A result without invalid input (a success, or a failure that could not say where).
    CharacterSetResult(const ICUResult& result) : ICUResult(result) {}
    // The failure with the bytes it stopped at, recorded as "\xC3\x28".
    CharacterSetResult(const ICUResult& result, const char* bytes, std::size_t count);
    // The failure with the UTF-16 units it stopped at, recorded as "\x00E9".
    CharacterSetResult(const ICUResult& result, const char16_t* units, std::size_t count);

    // "CharacterSetResult:", " <name>:" when named, " " + the ICUResult message, then
    // ` ["<invalid input>"]` when there is invalid input.
    std::string MakeErrorMessage() const override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& InvalidInput() const { return invalidInput_; }

private:
    std::string name_;
    std::string invalidInput_;
};
