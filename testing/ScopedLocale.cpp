// Switching a locale category for the lifetime of an object.
#include "testing/ScopedLocale.h"

namespace Testing {

ScopedLocale::ScopedLocale(int category)
    : category(category), previous(std::setlocale(category, nullptr)) {}

ScopedLocale::ScopedLocale(const char* name, int category) : ScopedLocale(category) {
    Use(name);
}

ScopedLocale::~ScopedLocale() {
    std::setlocale(category, previous.c_str());
}

bool ScopedLocale::Use(const char* name) {
    active = std::setlocale(category, name) != nullptr;
    return active;
}

bool IsLocaleVariable(std::string_view name) {
    return name == "LANG" || name == "LANGUAGE" || name.substr(0, 3) == "LC_";
}

} // namespace Testing
