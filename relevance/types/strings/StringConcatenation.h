// string_concatenation: the state of the aggregates that join all values of a string expression
// into one string, with or without a delimiter between them. The joined text is always UTF-8;
// a target character set other than UTF-8 only decides which values are left out (those it
// cannot represent) and whether the delimiter is accepted.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"

// The delimiter of a concatenation cannot be written in its target character set.
class DelimiterUnrepresentable : public DebuggableException {
public:
    DelimiterUnrepresentable() = default;
    DelimiterUnrepresentable(const DelimiterUnrepresentable&) = default;
    ~DelimiterUnrepresentable() override;
};

class string_concatenation {
public:
    // Starts an aggregation in `target`.
    void Initialize(const IANANamedTextEncoding& target);
    // The target is the local character set.
    void InitializeLocal();
    // The target is the content exchange character set.
    void InitializeZQV();
    // The target is UTF-8, except while the current action substitutes relevance into text that
    // it writes to a file: then it is the local character set. Outside an action (no action
    // context, or one that cannot name its action) it is UTF-8.
    void InitializeWithOverride();

    // Appends the value, unless the target cannot represent it.
    void Concatenate(Of, const inspector_string& value);
    // Appends the delimiter and the value, unless the target cannot represent the value; the
    // first value is never left out and comes without a delimiter. At the first value, throws
    // DelimiterUnrepresentable when the target cannot represent the delimiter.
    void ConcatenateWithDelimiter(const inspector_string& delimiter, Of,
                                  const inspector_string& value);

    // The joined text as a new string; the empty string after no values.
    inspector_string FirstFinal();
    // There is only one result: throws NoSuchObject.
    [[noreturn]] inspector_string NextFinal();

private:
    // Whether the target can represent `value` (always true for UTF-8).
    bool Representable(const inspector_string& value) const;

    AutoUString<UTF8> text;
    bool started = false;
    bool targetIsUTF8 = true;
    IANANamedTextEncoding target;
};
