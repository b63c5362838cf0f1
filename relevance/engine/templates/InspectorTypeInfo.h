// InspectorTypeInfo<T>: the functions through which the registry handles values of a value type
// it stores in raw storage: running the destructor in place, and fingerprinting a value with the
// type's fingerprint operator, `Fingerprinter& operator<<(Fingerprinter&, const T&)`.
// FingerprintBytewise is that operator's body for plain values.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"

#include <type_traits>

// Accumulates the object representation of a plain value.
template <class T>
void FingerprintBytewise(Fingerprinter& fingerprinter, const T& value) {
    static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>,
                  "only values without padding can be fingerprinted byte-wise");
    fingerprinter.Accumulate(ConstData(&value, sizeof(T)));
}

template <class T>
struct InspectorTypeInfo {
    static void Destroy(const void* value) { static_cast<const T*>(value)->~T(); }
    static void Fingerprint(Fingerprinter& fingerprinter, const void* value) {
        fingerprinter << *static_cast<const T*>(value);
    }
};
