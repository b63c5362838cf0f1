// The messages of the hash value failures, made by the {name} formatter.
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"

#include "foundation/text/format/FormatPlusArguments.h"

#include <string>

namespace {

AutoUString<UTF8> Message(const UStringRef<UTF8>& format, const UStringRef<UTF8>& argument) {
    return MakeUString(UFormat(format, format) + argument);
}

AutoUString<UTF8> NIDMessage(const UStringRef<UTF8>& format, std::int32_t nid) {
    const std::string number = std::to_string(nid);
    return Message(format, EncodingCast<UStringRef<UTF8>>(number));
}

} // namespace

OpenSSLBadHashValueAlgorithm::OpenSSLBadHashValueAlgorithm(std::int32_t nid)
    : ExceptionPL(NIDMessage(U8("Bad OpenSSLHashValue algorithm NID ({n})"), nid).Ref()) {}

OpenSSLNoAlgorithm::OpenSSLNoAlgorithm()
    : ExceptionPL(U8("No algorithm specified in OpenSSLHashValue.")) {}

InvalidHashAlgorithmNID::InvalidHashAlgorithmNID(std::int32_t nid)
    : ExceptionPL(NIDMessage(U8("Invalid hash algorithm NID ({nid})"), nid).Ref()) {}

InvalidHashAlgorithmName::InvalidHashAlgorithmName(const UStringRef<UTF8>& name)
    : ExceptionPL(Message(U8("Invalid hash algorithm name ({name})"), name).Ref()) {}
