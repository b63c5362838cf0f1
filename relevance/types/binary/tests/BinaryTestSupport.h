// Helpers shared by the byte-string tests: values from standard strings, their bytes read back,
// storage for a result that an accessor constructs, and a scoped LC_CTYPE locale.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/binary/BinaryString.h"
#include "relevance/types/core/StringFunctions.h"

#include <clocale>
#include <new>
#include <string>
#include <string_view>

inline binary_string Binary(std::string_view bytes) {
    auto begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return binary_string(UStringRef<Binary8Bit>(begin, begin + bytes.size()));
}

// A string holding exactly these bytes (not normalised).
inline inspector_string Str(std::string_view bytes) {
    return AsPlainInspectorString(ConstData(bytes));
}

inline std::string BytesOf(const binary_string& value) {
    return std::string(reinterpret_cast<const char*>(value.Bytes().begin()), value.Length());
}

inline std::string BytesOf(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

// Storage for one value of T that runs T's destructor when a value was made in it.
template <class T>
class ResultSlot {
public:
    ResultSlot() = default;
    ~ResultSlot() {
        if (made) Value().~T();
    }
    ResultSlot(const ResultSlot&) = delete;
    ResultSlot& operator=(const ResultSlot&) = delete;

    void* Storage() { return storage; }
    // Records the accessor's answer: whether it made a value.
    bool Made(bool answer) { return made = answer; }
    T& Value() { return *std::launder(reinterpret_cast<T*>(storage)); }

private:
    alignas(T) unsigned char storage[sizeof(T)];
    bool made = false;
};

// Sets the LC_CTYPE locale for the life of the object.
class ScopedCTypeLocale {
public:
    explicit ScopedCTypeLocale(const char* name) : previous(std::setlocale(LC_CTYPE, nullptr)) {
        set = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCTypeLocale() { std::setlocale(LC_CTYPE, previous.c_str()); }
    ScopedCTypeLocale(const ScopedCTypeLocale&) = delete;
    ScopedCTypeLocale& operator=(const ScopedCTypeLocale&) = delete;
    bool IsSet() const { return set; }

private:
    std::string previous;
    bool set = false;
};
