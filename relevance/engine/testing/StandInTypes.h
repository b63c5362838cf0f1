// Stand-ins for the relevance value types in the engine's own tests, which run without the type
// libraries: the world, the boolean and the integer, each with the layout of the real type and
// the fingerprint that registering it as a fingerprinted type needs.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"

#include <cstdint>

// The relevance world: no data.
struct TestWorld {
    static constexpr const char* inspectorTypeName = "";
};

// The relevance boolean: one byte, 1 for true.
struct TestBoolean {
    static constexpr const char* inspectorTypeName = "boolean";
    std::uint8_t value = 0;
};

// The relevance integer: a signed 64-bit count.
struct TestInteger {
    static constexpr const char* inspectorTypeName = "integer";
    std::int64_t value = 0;
};

inline Fingerprinter& operator<<(Fingerprinter& f, const TestBoolean& boolean) {
    FingerprintBytewise(f, boolean.value);
    return f;
}

inline Fingerprinter& operator<<(Fingerprinter& f, const TestInteger& integer) {
    FingerprintBytewise(f, integer.value);
    return f;
}
