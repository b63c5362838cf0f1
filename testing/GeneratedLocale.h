// A locale that the base image lacks (it has only C, C.UTF-8 and POSIX), made with localedef
// into a temporary folder and found through LOCPATH while the object lives. Switch to it with a
// ScopedLocale declared before this object: the locale in force before is then put back last,
// when the generated one's folder and LOCPATH are already gone.
#pragma once

#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <string>

namespace Testing {

class GeneratedLocale {
public:
    // Generates the locale from the definition `source` (such as "en_US") and the character map
    // `charmap` (such as "UTF-8"); it is named "<source>.<charmap>".
    GeneratedLocale(const std::string& source, const std::string& charmap);
    GeneratedLocale(const GeneratedLocale&) = delete;
    GeneratedLocale& operator=(const GeneratedLocale&) = delete;

    // Whether localedef made the locale; a test skips with a message when not.
    bool Available() const { return available_; }
    const std::string& Name() const { return name_; }

private:
    TemporaryFolder folder_;
    ScopedEnvironment locpath_;
    std::string name_;
    bool available_ = false;
};

} // namespace Testing
