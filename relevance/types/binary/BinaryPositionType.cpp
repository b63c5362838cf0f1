// The relevance type "binary position" and its phrases: "position" by number and every
// "position" of a byte string, "start" and "end" of a piece, and the bytes before and from a
// position. Comparisons and arithmetic are those of "integer". Every result depends only on its
// operands.
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/binary/BinaryPosition.h"

namespace {

using Bytes = binary_string;
using Piece = binary_substring;
using Position = binary_position;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const DerivedType<Position, integer, FingerprintingChoice::fingerprinted> binaryPositionType;

const NumberedProperty<Bytes, Position> byNumber("position", "positions", &position, pure);
const Property<Piece, Position> startOf("start", "starts", &start, pure);
const Property<Piece, Position> endOf("end", "ends", &end, pure);
const Property<Position, Piece> preceding("preceding binary_string", "preceding binary_strings",
                                          &preceding_text, pure);
const Property<Position, Piece> following("following binary_string", "following binary_strings",
                                          &following_text, pure);
const IteratedProperty<binary_position_iterator, Bytes, Position> every("position", "positions",
                                                                        pure);

} // namespace
