// The diagnostic text of the exception in flight: it is rethrown and caught again by kind.
#include "foundation/text/errors/DiagnosticMessage.h"

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstring>
#include <exception>

namespace {

AutoUString<UTF8> FromBytes(const char* text) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text);
    return MakeUString(UStringRef<UTF8>(begin, begin + std::strlen(text)));
}

} // namespace

AutoUString<UTF8> MakeDiagnosticMessage() {
    try {
        if (!std::current_exception()) return FromBytes("No diagnostic message available");
        throw;
    } catch (const DebuggableException& error) {
        return MakeUString(error.uwhat());
    } catch (const std::exception& error) {
        return FromBytes(error.what());
    } catch (...) {
        return FromBytes("No diagnostic message available");
    }
}
