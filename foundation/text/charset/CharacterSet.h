// CharacterSet: one open ICU converter, opened by character-set name, that converts between its
// set and UTF-8 or UTF-16 with a chosen way of handling characters it cannot convert. Every text
// in another character set reaches the system's UTF-8 through here.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <unicode/ucnv.h>

#include <cstdint>
#include <memory>
#include <string>

class CharacterSet {
public:
    // What a conversion does with a character it cannot convert.
    enum InvalidCharacterAction : std::int32_t {
        // The conversion fails at the first such character.
        Stop = 0,
        // The character is written as ICU's Unicode escape, "{U+00E9}" for "é".
        Escape = 1,
        // The character is replaced by "?". With `stopOnIllegal`, malformed input still fails.
        Substitute = 2,
    };

    // Opens the converter for `name`; null or empty opens ICU's default converter for the process
    // locale. Throws ICUResult ("ucnv_open" for a name ICU does not know, which a name holding a
    // zero byte is, "InvalidCharacterAction" for an action outside the three, or the ICU call that
    // failed to install it).
    CharacterSet(const char* name, InvalidCharacterAction action, bool stopOnIllegal);
    CharacterSet(const std::string& name, InvalidCharacterAction action, bool stopOnIllegal);
    CharacterSet(const ConstData& name, InvalidCharacterAction action, bool stopOnIllegal);
    CharacterSet(const CharacterSet&) = delete;
    CharacterSet& operator=(const CharacterSet&) = delete;
    ~CharacterSet();

    // The standard name of the opened converter ("UTF-8", "Shift_JIS", "windows-874-2000").
    const std::string& Name() const { return name_; }
    bool IsUTF8() const { return isUTF8_; }
    InvalidCharacterAction Action() const { return action_; }

    bool IsSingleByte() const;
    // Multi-byte in ICU's sense: not double-byte, not algorithmic.
    bool IsMultiByte() const;
    int MaxCharSize() const;
    int MinCharSize() const;
    // ICU's alias of the converter's name under `standard` (for example "IANA"), or "".
    std::string StandardName(const char* standard) const;

    // Conversions. Each returns the ICU outcome; on failure the result carries the function, the
    // code and up to 127 offending input units, and `out` keeps its previous text. Input from or
    // output to UTF-8 on a UTF-8 set is copied unchecked.
    CharacterSetResult ConvertFromUTF8(const UStringRef<UTF8>& text,
                                       AutoUString<Local8Bit>& out) const;
    CharacterSetResult ConvertToUTF8(const UStringRef<Local8Bit>& text,
                                     AutoUString<UTF8>& out) const;
    // The output is labelled with this set's name.
    CharacterSetResult ConvertFromUTF8(const UStringRef<UTF8>& text,
                                       AutoUString<IANANamedTextEncoding>& out) const;
    // The input's label is not consulted: the bytes are taken as text in this set.
    CharacterSetResult ConvertToUTF8(const UStringRef<IANANamedTextEncoding>& text,
                                     AutoUString<UTF8>& out) const;
    CharacterSetResult ConvertFromUTF16(const UStringRef<UTF16>& text,
                                        AutoUString<Local8Bit>& out) const;
    CharacterSetResult ConvertToUTF16(const UStringRef<Local8Bit>& text,
                                      AutoUString<UTF16>& out) const;

    // `text` (in this set) in the `target` set, labelled with the target's name. `out` is emptied
    // first and stays empty on failure.
    CharacterSetResult Convert(const UStringRef<IANANamedTextEncoding>& text,
                               const CharacterSet& target,
                               AutoUString<IANANamedTextEncoding>& out) const;

    // One step of a buffer-to-buffer conversion from this set into `target` through the caller's
    // UTF-16 pivot buffer; all positions advance as ICU moves them. The result's code is success
    // or U_BUFFER_OVERFLOW_ERROR (call again with more room) or the failure with the offending
    // input. The conversion is flushed when the call is made with an exhausted source.
    CharacterSetResult Convert(const char** source, const char* sourceEnd,
                               const CharacterSet& target, char** targetPosition, char* targetEnd,
                               UChar* pivotStart, UChar* pivotEnd, UChar** pivotRead,
                               UChar** pivotWrite) const;

private:
    struct ConverterCloser {
        void operator()(UConverter* converter) const { ucnv_close(converter); }
    };

    void Construct(const char* name);
    // The same for a name that may hold a zero byte (refused); the empty name is null.
    void Construct(const std::string& name);
    ICUResult SetStopOnInvalidCharacter();
    ICUResult SetEscapeInvalidCharacters(const char* option);
    ICUResult SetSubstituteInvalidCharacters(const UChar* substitution, bool stopOnIllegal);

    // The conversions behind the public forms, writing text with the tag `tag`.
    template <class E>
    CharacterSetResult FromUTF8(const char* bytes, std::size_t size, const E& tag,
                                AutoUString<E>& out) const;
    template <class E>
    CharacterSetResult FromUTF16(const UChar* units, std::size_t size, const E& tag,
                                 AutoUString<E>& out) const;
    template <class E>
    CharacterSetResult ToUTF8(const char* bytes, std::size_t size, const E& tag,
                              AutoUString<E>& out) const;
    CharacterSetResult ToUTF16(const char* bytes, std::size_t size, AutoUString<UTF16>& out) const;

    bool isUTF8_ = false;
    std::string name_;
    std::unique_ptr<UConverter, ConverterCloser> converter_;
    InvalidCharacterAction action_;
    bool stopOnIllegal_;
};
