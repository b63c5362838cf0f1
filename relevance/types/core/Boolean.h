// boolean: the relevance truth value, one byte holding 1 for true and 0 for false. It is the
// result type of every relation and existence test, and what a relevance condition must yield.
// Also the parse of boolean text shared by the "boolean" property and cast.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <cstdint>

class boolean {
public:
    static constexpr const char* inspectorTypeName = "boolean";

    constexpr boolean() = default;
    constexpr explicit boolean(bool value) : byte(value ? 1 : 0) {}

    constexpr operator bool() const { return byte != 0; }
    constexpr std::uint8_t Byte() const { return byte; }

private:
    std::uint8_t byte = 0;
};

static_assert(sizeof(boolean) == 1, "the engine reads a boolean as one byte");

// Parses boolean text: exactly "true" or "false" in any ASCII case, nothing else (no blanks).
// Answers whether the text is one of the two words, and sets `value` only then.
bool ParseBoolean(ConstData text, bool& value);

// The named world property "boolean": constructs the parsed value and answers true, or answers
// false (no value) when the text is neither word.
bool boolean_of(InspectorResult<boolean> result, const inspector_string& text);
// The cast string -> boolean; throws NoSuchObject when the text is neither word.
boolean asBoolean(const inspector_string& text);
// The cast boolean -> string: "True" or "False".
inspector_string asString(const boolean& value);
boolean booleanAsBoolean(const boolean& value);
boolean true_of();
boolean false_of();

boolean operator==(const boolean& a, const boolean& b);

// Adds the value's single byte.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const boolean& value);
