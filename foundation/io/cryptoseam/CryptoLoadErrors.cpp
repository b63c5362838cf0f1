// The messages of the crypto library's load errors, made by the {name} formatter.
#include "foundation/io/cryptoseam/CryptoLoadErrors.h"

#include "foundation/text/format/FormatPlusArguments.h"

namespace {

// std::string carries no encoding, while the formatter's text is typed as UTF8; the cast labels
// the text for it.
UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

// The arguments are added in the order the placeholders appear: {p} takes the path, then {e} the
// loader's text. Path "a.so" and error "not found" give "Dynamic library failed to load (a.so):
// not found".
AutoUString<UTF8> LibraryMessage(const std::string& path, const std::string& loaderError) {
    const UStringRef<UTF8> format = U8("Dynamic library failed to load ({p}): {e}");
    return MakeUString(UFormat(format, format) + View(path) + View(loaderError));
}

// Here the function name comes first, for {f}, and the path second, for {p}; swapping the two
// operands would still compile.
AutoUString<UTF8> FunctionMessage(const std::string& function, const std::string& path) {
    const UStringRef<UTF8> format = U8("Failed to load crypto function '{f}' from library '{p}'");
    return MakeUString(UFormat(format, format) + View(function) + View(path));
}

} // namespace

// The formatted message is a temporary that lives until the ExceptionPL constructor returns, so
// Ref() is valid for that call.
Crypto_wrapper_load_library_Failed::Crypto_wrapper_load_library_Failed(
    const std::string& path, const std::string& loaderError)
    : ExceptionPL(LibraryMessage(path, loaderError).Ref()) {}

// The base is built before function_, so the message has to be made from the parameter. The
// separate copy lets FunctionName() answer without taking the message apart.
Crypto_wrapper_load_function_Failed::Crypto_wrapper_load_function_Failed(
    const std::string& function, const std::string& path)
    : ExceptionPL(FunctionMessage(function, path).Ref()), function_(function) {}
