// The relevance "language" (a locale name split into its language, country and code-set parts)
// and "primary language" (a bare two-letter language code), with the system locale they describe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Fingerprinter;

class language {
public:
    static constexpr const char* inspectorTypeName = "language";

    language() = default;
    // Parses a UTF-8 locale name such as "de_DE.ISO8859-15@euro"; never fails.
    explicit language(std::string name);

    const std::string& Text() const { return text; }
    std::string_view Language() const { return Part(languageAt, languageSize); }
    std::string_view Country() const { return Part(countryAt, countrySize); }
    std::string_view Codeset() const { return Part(codesetAt, codesetSize); }

private:
    std::string_view Part(std::size_t at, std::size_t size) const {
        return std::string_view(text).substr(at, size);
    }

    std::string text;
    std::size_t languageAt = 0, languageSize = 0;
    std::size_t countryAt = 0, countrySize = 0;
    std::size_t codesetAt = 0, codesetSize = 0;
};

// The language, country and code-set parts; a modifier after '@' takes no part.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const language& value);

class primary_language {
public:
    static constexpr const char* inspectorTypeName = "primary language";

    primary_language() = default;
    // Empty when `code` is shorter than two bytes, else its first two bytes.
    explicit primary_language(std::string_view code)
        : code(code.size() < 2 ? std::string() : std::string(code.substr(0, 2))) {}

    std::string code;
};

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const primary_language& value);

// The computer's locale: the character-type locale the C library named on the first call (kept
// for the life of the process), else LANG, else LC_CTYPE of this process's environment, else
// "en". A name shorter than two bytes or equal to "POSIX" does not count.
language system_locale_of_world();
// Tests only: the next call asks the C library again.
void ForgetSystemLocaleForTesting();
