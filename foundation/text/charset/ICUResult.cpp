// Messages of ICU results, and the hexadecimal record of the input a conversion failed on.
#include "foundation/text/charset/ICUResult.h"

#include <unicode/utypes.h>

#include <algorithm>
#include <typeinfo>

namespace {

// Appends "\x" and `digits` upper-case hexadecimal digits of each unit.
template <class Unit>
std::string HexEscaped(const Unit* units, std::size_t count, int digits) {
    static const char kHex[] = "0123456789ABCDEF";
    count = std::min(count, CharacterSetResult::kMaxInvalidInputUnits);
    std::string text;
    text.reserve(count * (2 + digits));
    for (std::size_t i = 0; i < count; ++i) {
        auto value = static_cast<unsigned>(units[i]) & ((1u << (4 * digits)) - 1);
        text += "\\x";
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            text += kHex[(value >> shift) & 0xF];
    }
    return text;
}

} // namespace

ICUResult::ICUResult(UErrorCode code, const char* context)
    : code_(code), context_(context ? context : "") {}

const char* ICUResult::what() const noexcept {
    try {
        // Rebuilt only when the result changed since the last call, so that a text handed out
        // before stays valid while the result is the same.
        std::string text = MakeErrorMessage();
        if (text != message_) message_ = std::move(text);
        return message_.c_str();
    } catch (...) {
        return DemangledTypeName(typeid(*this));
    }
}

UStringRef<UTF8> ICUResult::uwhat() const noexcept {
    return EncodingCast<UStringRef<UTF8>>(what());
}

std::string ICUResult::ErrorName() const {
    return u_errorName(code_);
}

std::string ICUResult::MakeErrorMessage() const {
    std::string text =
        "UErrorCode=" + std::to_string(static_cast<int>(code_)) + " [" + ErrorName() + "]";
    if (!context_.empty()) text += " in " + context_;
    return text;
}

CharacterSetResult::CharacterSetResult(const ICUResult& result, const char* bytes,
                                       std::size_t count)
    : ICUResult(result), invalidInput_(HexEscaped(bytes, count, 2)) {}

CharacterSetResult::CharacterSetResult(const ICUResult& result, const char16_t* units,
                                       std::size_t count)
    : ICUResult(result), invalidInput_(HexEscaped(units, count, 4)) {}

std::string CharacterSetResult::MakeErrorMessage() const {
    std::string text = "CharacterSetResult:";
    if (!name_.empty()) text += " " + name_ + ":";
    text += " " + ICUResult::MakeErrorMessage();
    if (!invalidInput_.empty()) text += " [\"" + invalidInput_ + "\"]";
    return text;
}
