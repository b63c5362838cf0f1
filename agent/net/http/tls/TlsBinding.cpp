// Comparing the bound crypto library with the TLS library's own: the same function looked up
// through both must lie in the same loaded object.
#include "agent/net/http/tls/TlsBinding.h"

#include "agent/net/http/tls/TlsLibrary.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <dlfcn.h>

#include <atomic>

namespace {

// The bound function last found in the TLS library's own crypto library. A loaded object stays
// where it is, so the same address answers the same without the look-ups (which walk every
// loaded object's symbols and would cost each connection); another binding is compared anew.
std::atomic<void*> lastMatched{nullptr};

} // namespace

bool CryptoBindingMatchesTlsLibrary() {
    void* bound = nullptr;
    try {
        bound = reinterpret_cast<void*>(Crypto().ERR_get_error);
    } catch (...) {
        return false;
    }
    if (bound && bound == lastMatched.load()) return true;
    Dl_info tls{};
    if (dladdr(TlsLibrary::AnyAddress(), &tls) == 0 || !tls.dli_fname) return false;
    void* handle = dlopen(tls.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return false;
    // Looked up through the TLS library's handle: its own dependencies answer.
    void* linked = dlsym(handle, "ERR_get_error");
    dlclose(handle);
    Dl_info ours{}, theirs{};
    if (!linked || dladdr(bound, &ours) == 0 || dladdr(linked, &theirs) == 0) return false;
    if (ours.dli_fbase != theirs.dli_fbase) return false;
    lastMatched.store(bound);
    return true;
}
