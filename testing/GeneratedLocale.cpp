// Generating a locale with localedef into a temporary folder.
#include "testing/GeneratedLocale.h"

#include <cstdlib>
#include <filesystem>

namespace Testing {

GeneratedLocale::GeneratedLocale(const std::string& source, const std::string& charmap)
    : name_(source + "." + charmap) {
    const std::string command = "localedef -i '" + source + "' -f '" + charmap + "' '" +
                                folder_.Child(name_) + "' >/dev/null 2>&1";
    // localedef reports warnings with a non-zero status while still making the locale, so the
    // files it leaves behind tell whether it worked.
    [[maybe_unused]] const int status = std::system(command.c_str());
    available_ = std::filesystem::exists(folder_.Child(name_) + "/LC_COLLATE");
    if (available_) locpath_.Set("LOCPATH", folder_.Path());
}

} // namespace Testing
