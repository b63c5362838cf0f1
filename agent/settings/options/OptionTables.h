// The constant rows of the option cache's four tables (OptionCache.h): names, defaults, ranges,
// allowed values and password-file keys, by id. Row i carries id i.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace optiontables {

inline constexpr std::size_t cNumericOptionCount = 130;
inline constexpr std::size_t cBooleanOptionCount = 80;
inline constexpr std::size_t cStringOptionCount = 61;
inline constexpr std::size_t cFileLocationOptionCount = 8;

struct NumericOptionRow {
    std::uint32_t id;
    const char* name;
    std::uint32_t defaultValue;
    std::uint32_t minimum;
    std::uint32_t maximum;
};

struct BooleanOptionRow {
    std::uint32_t id;
    const char* name;
    bool defaultValue;
};

struct StringOptionRow {
    std::uint32_t id;
    const char* name;
    const char* defaultValue;
    // The only values that may be stored through the cache (matched without regard to case);
    // null admits every value.
    const std::initializer_list<const char*>* allowedValues;
    // The key of a password setting in the component's password file; empty for the others.
    const char* obfKeyName;
};

// Every default is the empty location.
struct FileLocationOptionRow {
    std::uint32_t id;
    const char* name;
};

extern const NumericOptionRow numericOptionRows[cNumericOptionCount];
extern const BooleanOptionRow booleanOptionRows[cBooleanOptionCount];
extern const StringOptionRow stringOptionRows[cStringOptionCount];
extern const FileLocationOptionRow fileLocationOptionRows[cFileLocationOptionCount];

} // namespace optiontables
