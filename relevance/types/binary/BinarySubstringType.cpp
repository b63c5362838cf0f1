// The relevance type "binary_substring" and the phrases that cut byte strings: "first", "last",
// "binary_substring" by start and length, "preceding binary_string", "following binary_string",
// "byte" by number and every "byte", every "binary_substring" of a pattern, and the casts of a
// piece to "string" and "binary_substring". Every result depends only on its operands.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/binary/BinarySubstring.h"

namespace {

using Bytes = binary_string;
using Piece = binary_substring;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const DerivedType<Piece, Bytes, FingerprintingChoice::fingerprinted> binarySubstringType;

const NumberedProperty<Bytes, Piece> first("first", "firsts", &first_bytes, pure);
const NumberedProperty<Bytes, Piece> last("last", "lasts", &last_bytes, pure);
const PropertyByIndexOfObject<Piece, StartAndLength, Bytes>
    range("binary_substring", "binary_substrings", &Binary_substring, pure);
const Property<Piece, Piece> preceding("preceding binary_string", "preceding binary_strings",
                                       &preceding_bytes, pure);
const Property<Piece, Piece> following("following binary_string", "following binary_strings",
                                       &following_bytes, pure);
const NumberedProperty<Bytes, Piece> byteByNumber("byte", "bytes", &byte, pure);
const IteratedPropertyOfObject<byte_iterator, Piece, Bytes> everyByte("byte", "bytes",
                                                                      &byte_iterator::Start,
                                                                      &byte_iterator::Finished,
                                                                      &byte_iterator::Next, pure);
const IteratedPropertyByIndexOfObject<binary_substring_iterator, Piece, Bytes, Bytes>
    occurrences("binary_substring", "binary_substrings", &binary_substring_iterator::Start,
                &binary_substring_iterator::Finished, &binary_substring_iterator::Next, pure);
const Cast<Piece, inspector_string> asString("string", &AsString, pure);
const Cast<Piece, Piece> asSubstring("binary_substring", &AsSubString, pure);

} // namespace
