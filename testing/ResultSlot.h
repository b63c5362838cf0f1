// Storage for one value that a registry accessor constructs in place: the accessor is handed
// raw storage and answers whether it made a value there; the slot destroys the value if so.
#pragma once

#include <new>
#include <optional>

namespace Testing {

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
    // Records the accessor's answer (whether it made a value) and returns it.
    bool Made(bool answer) { return made = answer; }
    // Only after Made(true).
    T& Value() { return *std::launder(reinterpret_cast<T*>(storage)); }
    // Records the accessor's answer and returns a copy of the value it made, if any.
    std::optional<T> Take(bool answer) {
        if (!Made(answer)) return std::nullopt;
        return Value();
    }

private:
    alignas(T) unsigned char storage[sizeof(T)];
    bool made = false;
};

} // namespace Testing
