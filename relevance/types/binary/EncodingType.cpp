// The relevance type "encoding" and the world property "encoding <string>" that names one. The
// property's results are not fingerprinted: what a name stands for may change with the
// character sets installed.
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/binary/Encoding.h"

namespace {

const Type<encoding, FingerprintingChoice::notFingerprinted> encodingType;
const PropertyByIndexOfWorld<encoding, inspector_string> encodingOfWorld("encoding", "encodings",
                                                                         &EncodingOfWorld);

} // namespace
