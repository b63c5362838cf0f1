// Comparing the bound crypto library with the TLS library's own: the same function looked up
// through both must lie in the same loaded object.
#include "agent/net/http/tls/TlsBinding.h"

#include "agent/net/http/tls/TlsLibrary.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <dlfcn.h>

bool CryptoBindingMatchesTlsLibrary() {
    void* bound = nullptr;
    try {
        bound = reinterpret_cast<void*>(Crypto().ERR_get_error);
    } catch (...) {
        return false;
    }
    Dl_info tls{};
    if (dladdr(TlsLibrary::AnyAddress(), &tls) == 0 || !tls.dli_fname) return false;
    void* handle = dlopen(tls.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return false;
    // Looked up through the TLS library's handle: its own dependencies answer.
    void* linked = dlsym(handle, "ERR_get_error");
    dlclose(handle);
    Dl_info ours{}, theirs{};
    if (!linked || dladdr(bound, &ours) == 0 || dladdr(linked, &theirs) == 0) return false;
    return ours.dli_fbase == theirs.dli_fbase;
}
