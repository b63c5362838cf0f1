// The type "utf8 string" and its fingerprint.
#include "relevance/types/strings/UTF8String.h"

#include "relevance/engine/templates/TypeRegistration.h"

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const inspector_utf8_string& value) {
    Fingerprint_Byte_Range(&fingerprinter, value.text, value.text + value.count);
    return fingerprinter;
}

namespace {

const Type<inspector_utf8_string, FingerprintingChoice::fingerprinted> utf8StringType;

} // namespace
