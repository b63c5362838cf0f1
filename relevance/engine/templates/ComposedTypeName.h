// JoinedTypeName: a relevance type name made at compile time from the names of other types and
// literal pieces, such as "integer with multiplicity" or "( integer, integer )". Each part is a
// class with a `static constexpr const char* value` (InspectorTypeName<T> is one).
#pragma once

#include <array>
#include <cstddef>
#include <string>

template <class... Parts>
struct JoinedTypeName {
    static constexpr std::size_t length = (std::char_traits<char>::length(Parts::value) + ...);
    static constexpr std::array<char, length + 1> text = [] {
        std::array<char, length + 1> joined{};
        std::size_t at = 0;
        auto append = [&](const char* part) {
            for (; *part != '\0'; ++part)
                joined[at++] = *part;
        };
        (append(Parts::value), ...);
        return joined;
    }();
    static constexpr const char* value = text.data();
};

// A literal piece of a joined name.
template <const char* piece>
struct NamePiece {
    static constexpr const char* value = piece;
};
