// The failures of service configuration library calls.
#include "relevance/inspectors/solaris/scf/SolSCFErrors.h"

#include "platform/scf/UnixSCF.h"

#include <new>

namespace SolSCF {

// Builds a failure from the calling thread's library error right after the failed call, and
// singles out the one code that is not reported under the call's own class.
PlatformError::PlatformError(SCF_API::SymIndex index, bool fetchCode, const char* callName)
    : index_(index) {
    message = "Error in SCF library call ";
    message += callName;
    message += "()";
    if (!fetchCode) return;
    const SCF_API& api = SCF_API::the();
    code_ = api.fn<scf_error_t (*)()>(SCF_API::error)();
    const char* text = api.fn<const char* (*)(scf_error_t)>(SCF_API::strerror)(code_);
    message += ": ";
    // Appending a null pointer to a std::string is undefined, so a missing text leaves the message
    // ending in ": ".
    message += text != nullptr ? text : "";
}

void PlatformError::check(const PlatformError& error) {
    if (error.code() == SCF_ERROR_NO_MEMORY) throw std::bad_alloc();
}

} // namespace SolSCF
