// Switches the process locale for the lifetime of the object and restores the previous one.
// Tests use it from the main thread only, as setlocale is not thread-safe.
#pragma once

#include <clocale>
#include <string>

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // Whether the requested locale is installed and in force.
    bool Active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};
