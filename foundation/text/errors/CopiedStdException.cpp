// CopiedStdException: taking the message of a caught standard exception.
#include "foundation/text/errors/CopiedStdException.h"

#include <new>
#include <typeinfo>

CopiedStdException CopiedStdException::From(const std::exception& caught) {
    // The system's own exceptions have their text in UTF-8 already; going through what() would
    // lose whatever the local code page cannot hold.
    if (const auto* own = dynamic_cast<const DebuggableException*>(&caught))
        return CopiedStdException(own->uwhat());
    try {
        return CopiedStdException(caught.what());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return CopiedStdException(
            EncodingCast<UStringRef<UTF8>>(DemangledTypeName(typeid(caught))));
    }
}
