// File digests through the crypto inspector context, and their registrations: each SHA-2 digest
// under two spellings ("sha2_256" and "sha256").
#include "files/inspectors/hashes/FileHashes.h"

#include "relevance/engine/contexts/CryptoInspectorContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <string>

// Turns a file value into the text of its digest. The getters below differ only in the algorithm
// they hand to FileHash, which finds the crypto interface of the current evaluation context and
// lets it read and hash the file at the value's location. The registrations at the end bind
// phrases to those getters.
inspector_string FileHash(const file& value, HashAlgorithm::Type algorithm) {
    // The cast gives null both when there is no current context and when the context lacks the
    // crypto interface, so the one check below covers both cases.
    const auto* crypto =
        dynamic_cast<const CryptoInspectorContext*>(Get_Generic_Inspector_Context());
    if (crypto == nullptr) throw NoInspectorContext();
    const std::string digest = crypto->HashFile(value.Location(), algorithm);
    return AsPlainInspectorString(ConstData(digest));
}

inspector_string FileMD5(Of, const file& value) {
    return FileHash(value, HashAlgorithm::md5);
}

inspector_string FileSHA1(Of, const file& value) {
    return FileHash(value, HashAlgorithm::sha1);
}

inspector_string FileSHA224(Of, const file& value) {
    return FileHash(value, HashAlgorithm::sha224);
}

inspector_string FileSHA256(Of, const file& value) {
    return FileHash(value, HashAlgorithm::sha256);
}

inspector_string FileSHA384(Of, const file& value) {
    return FileHash(value, HashAlgorithm::sha384);
}

inspector_string FileSHA512(Of, const file& value) {
    return FileHash(value, HashAlgorithm::sha512);
}

namespace {

using Digest = PropertyOfObject<inspector_string, file>;

// These constants are not used by name: constructing them at static initialisation is what
// registers the singular and plural phrases.
const Digest shafa("md5", "md5s", &FileMD5, DependsOnlyOnParameters);
const Digest shafb("sha1", "sha1s", &FileSHA1, DependsOnlyOnParameters);
const Digest shafd("sha2_224", "sha2_224s", &FileSHA224, DependsOnlyOnParameters);
const Digest shafe("sha2_256", "sha2_256s", &FileSHA256, DependsOnlyOnParameters);
const Digest shaff("sha2_384", "sha2_384s", &FileSHA384, DependsOnlyOnParameters);
const Digest shafg("sha2_512", "sha2_512s", &FileSHA512, DependsOnlyOnParameters);
// The short spellings share their getters with the "sha2_" ones, so "sha256" and "sha2_256" cannot
// drift apart.
const Digest shafh("sha224", "sha224s", &FileSHA224, DependsOnlyOnParameters);
const Digest shafi("sha256", "sha256s", &FileSHA256, DependsOnlyOnParameters);
const Digest shafj("sha384", "sha384s", &FileSHA384, DependsOnlyOnParameters);
const Digest shafk("sha512", "sha512s", &FileSHA512, DependsOnlyOnParameters);

} // namespace
