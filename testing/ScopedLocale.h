// Switches one locale category of the process (all of them by default) for the lifetime of the
// object and restores the previous setting afterwards. setlocale is process-wide and not
// thread-safe: tests use it from the main thread only.
#pragma once

#include <clocale>
#include <string>
#include <string_view>

namespace Testing {

class ScopedLocale {
public:
    // Remembers the current setting of `category`; change it with Use.
    explicit ScopedLocale(int category = LC_ALL);
    // Remembers the current setting of `category` and switches it to the locale `name`.
    explicit ScopedLocale(const char* name, int category = LC_ALL);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // Switches to the locale `name`; false (and the setting unchanged) when it is not installed.
    bool Use(const char* name);
    // Whether the last locale asked for is installed and in force.
    bool Active() const { return active; }

private:
    int category;
    std::string previous;
    bool active = false;
};

// Whether an environment variable names a locale setting (LANG, LANGUAGE, LC_*): a program the
// tests start as a service sees only those the test gives it.
bool IsLocaleVariable(std::string_view name);

} // namespace Testing
