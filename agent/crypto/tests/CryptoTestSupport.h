// Support for the crypto set-up tests: a folder holding the two library builds as links (to the
// system's crypto library, or to a library that is not one), the environment pointed at it, and
// the system library's file.
#pragma once

#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <string>

namespace CryptoTesting {

// The file of the system's crypto library, as the loader found it.
std::string SystemCryptoLibraryFile();
// The file of the C library: loadable, but without any crypto function.
std::string SystemCLibraryFile();

// A temporary folder with "libZELcrypto.so" and "libZELcryptoFIPS.so" linked to `target` (the
// system's crypto library unless told otherwise); ZEL_LIBPATH names it while the object lives,
// unless made with `pointEnvironment` false (ZEL_LIBPATH is then unset).
class LibraryFolder {
public:
    explicit LibraryFolder(bool pointEnvironment = true,
                           const std::string& target = SystemCryptoLibraryFile());
    const std::string& Path() const { return folder_.Path(); }
    std::string Child(const std::string& name) const { return folder_.Child(name); }
    // Links the build `fileName` to `target`, replacing what was there.
    void Link(const std::string& fileName, const std::string& target) const;

private:
    Testing::TemporaryFolder folder_;
    Testing::ScopedEnvironment environment_;
};

} // namespace CryptoTesting
