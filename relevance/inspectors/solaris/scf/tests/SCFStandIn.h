// Tests' reach into our stand-in service configuration library: binds SCF_API to it and calls its
// test controls, looked up in the same loaded library.
#pragma once

#include "platform/scf/UnixSCF.h"
#include "relevance/inspectors/solaris/binding/SCF_API.h"
#include "testing/SourceTree.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace SCFStandIn {

// Loads the library once per process and gives its handle to Control, which finds each test
// control by name. Library() has to run before SCF_API is first used, because it also sets the
// path the binding takes the library from.
inline void* Library() {
    static void* handle = [] {
        SCF_API::SetLibPathForTesting(Testing::BuildPath(ZEL_SCF_LIBRARY));
        void* opened = ::dlopen(Testing::BuildPath(ZEL_SCF_LIBRARY).c_str(), RTLD_NOW);
        if (opened == nullptr) std::abort();
        return opened;
    }();
    return handle;
}

// F must be the exact function pointer type of the symbol, as the cast is unchecked. An unknown
// name aborts the test program.
template <class F>
F Control(const char* name) {
    void* symbol = ::dlsym(Library(), name);
    if (symbol == nullptr) std::abort();
    return reinterpret_cast<F>(symbol);
}

// With `nth` 1 the next call of `function` fails and leaves `code` as the library's error.
inline void FailCall(const char* function, unsigned nth, scf_error_t code) {
    Control<void (*)(const char*, unsigned, scf_error_t)>("zel_scf_test_fail_call")(function, nth,
                                                                                    code);
}
inline void DeleteService(const char* name) {
    Control<void (*)(const char*)>("zel_scf_test_delete_service")(name);
}
inline long Count(const char* what) {
    return Control<long (*)(const char*)>("zel_scf_test_count")(what);
}
inline void SetLimit(std::uint32_t code, ssize_t value) {
    Control<void (*)(std::uint32_t, ssize_t)>("zel_scf_test_set_limit")(code, value);
}
inline void OverstateNextLength(std::size_t extra) {
    Control<void (*)(std::size_t)>("zel_scf_test_overstate_next_length")(extra);
}
inline void Reset() {
    Control<void (*)()>("zel_scf_test_reset")();
}

} // namespace SCFStandIn
