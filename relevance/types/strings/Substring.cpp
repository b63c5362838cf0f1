// The substring value: its own text, its full text and its fingerprint.
#include "relevance/types/strings/Substring.h"

#include "foundation/text/textops/CharPositions.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/types/core/StringFunctions.h"

inspector_string substring::GetInspectorString() const {
    return AsPlainInspectorString(Bytes());
}

inspector_string substring::FullText() const {
    return inspector_string(Body(), 0, static_cast<std::uint32_t>(CharLength(Body().Ref())));
}

substring SubstringCopyOf(UStringRef<UTF8> text) {
    return substring(AsPlainInspectorString(ConstData(text.begin(), text.end())));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const substring& piece) {
    const UStringRef<UTF8> body = piece.Body().Ref();
    Fingerprint_Byte_Range(&fingerprinter, body.begin(), body.end());
    FingerprintBytewise(fingerprinter, piece.First());
    FingerprintBytewise(fingerprinter, static_cast<std::uint32_t>(piece.Text().SizeInUnits()));
    return fingerprinter;
}
