// The string digests and their ten phrases.
#include "relevance/types/strings/StringHashes.h"

#include "relevance/engine/contexts/CryptoInspectorContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <string>

inspector_string HashOfString(const inspector_string& text, HashAlgorithm::Type algorithm) {
    const auto* crypto =
        dynamic_cast<const CryptoInspectorContext*>(Get_Generic_Inspector_Context());
    if (crypto == nullptr) throw NoInspectorContext();
    const std::string digest = crypto->HashConstData(text.Bytes(), algorithm);
    return AsPlainInspectorString(ConstData(digest));
}

inspector_string StringMD5(Of, const inspector_string& text) {
    return HashOfString(text, HashAlgorithm::md5);
}
inspector_string StringSHA1(Of, const inspector_string& text) {
    return HashOfString(text, HashAlgorithm::sha1);
}
inspector_string StringSHA224(Of, const inspector_string& text) {
    return HashOfString(text, HashAlgorithm::sha224);
}
inspector_string StringSHA256(Of, const inspector_string& text) {
    return HashOfString(text, HashAlgorithm::sha256);
}
inspector_string StringSHA384(Of, const inspector_string& text) {
    return HashOfString(text, HashAlgorithm::sha384);
}
inspector_string StringSHA512(Of, const inspector_string& text) {
    return HashOfString(text, HashAlgorithm::sha512);
}

namespace {

using Text = inspector_string;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const PropertyOfObject<Text, Text> md5("md5", "md5s", &StringMD5, pure);
const PropertyOfObject<Text, Text> sha1("sha1", "sha1s", &StringSHA1, pure);
const PropertyOfObject<Text, Text> sha2_224("sha2_224", "sha2_224s", &StringSHA224, pure);
const PropertyOfObject<Text, Text> sha2_256("sha2_256", "sha2_256s", &StringSHA256, pure);
const PropertyOfObject<Text, Text> sha2_384("sha2_384", "sha2_384s", &StringSHA384, pure);
const PropertyOfObject<Text, Text> sha2_512("sha2_512", "sha2_512s", &StringSHA512, pure);
const PropertyOfObject<Text, Text> sha224("sha224", "sha224s", &StringSHA224, pure);
const PropertyOfObject<Text, Text> sha256("sha256", "sha256s", &StringSHA256, pure);
const PropertyOfObject<Text, Text> sha384("sha384", "sha384s", &StringSHA384, pure);
const PropertyOfObject<Text, Text> sha512("sha512", "sha512s", &StringSHA512, pure);

} // namespace
