// InitializeICU: ICU chooses its default converter from the LC_CTYPE locale, so the process locale
// is taken from the environment first, with a usable fallback when the environment says only "C"
// or "POSIX".
#include "foundation/text/charset/InitializeICU.h"

#include <unicode/uclean.h>

#include <clocale>
#include <cstdlib>

namespace {

bool IsPlaceholderLocale(const std::string& name) {
    return name.size() < 2 || name == "POSIX";
}

void TakeFromEnvironment(std::string& name, const char* variable) {
    if (!IsPlaceholderLocale(name)) return;
    if (const char* value = std::getenv(variable)) name = value;
}

} // namespace

std::string ChooseCTypeLocaleName(std::string current) {
    TakeFromEnvironment(current, "LC_CTYPE");
    TakeFromEnvironment(current, "LANG");
    if (IsPlaceholderLocale(current)) current = "en";
    return current;
}

ICUResult InitializeICU() {
    std::setlocale(LC_ALL, "");
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string name = ChooseCTypeLocaleName(current ? current : "");
    // Failure leaves the locale as it was; ICU then uses that one.
    std::setlocale(LC_CTYPE, name.c_str());

    ICUResult result(U_ZERO_ERROR, "u_init");
    u_init(result.Status());
    if (result.IsFailure()) u_cleanup();
    return result;
}
