// The library folder of the crypto set-up tests.
#include "agent/crypto/tests/CryptoTestSupport.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <unistd.h>

#include <stdexcept>

namespace CryptoTesting {

namespace {

std::string FileOf(void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        throw std::runtime_error("no library holds the address");
    return info.dli_fname;
}

} // namespace

std::string SystemCryptoLibraryFile() {
    return FileOf(
        reinterpret_cast<void*>(CryptoLibrary(CryptoLibrary::defaultPath).Functions().RAND_bytes));
}

std::string SystemCLibraryFile() {
    return FileOf(reinterpret_cast<void*>(&gnu_get_libc_version));
}

LibraryFolder::LibraryFolder(bool pointEnvironment, const std::string& target) {
    Link("libZELcrypto.so", target);
    Link("libZELcryptoFIPS.so", target);
    if (pointEnvironment)
        environment_.Set("ZEL_LIBPATH", folder_.Path());
    else
        environment_.Unset("ZEL_LIBPATH");
}

void LibraryFolder::Link(const std::string& fileName, const std::string& target) const {
    const std::string link = folder_.Child(fileName);
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("cannot link " + link);
}

} // namespace CryptoTesting
