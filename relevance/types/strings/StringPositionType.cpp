// The relevance type "string position" and its phrases: "position" (numbered and iterated),
// "start" and "end" of a substring, and "preceding text" and "following text" of a position.
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/strings/StringPosition.h"

namespace {

using Text = inspector_string;
using Position = string_position;

const DerivedType<Position, integer, FingerprintingChoice::fingerprinted> string_position_type;

const NumberedProperty<Text, Position> position_of("position", "positions", &position,
                                                   DependsOnlyOnParameters);
const Property<substring, Position> start_of("start", "starts", &start, DependsOnlyOnParameters);
const Property<substring, Position> end_of("end", "ends", &end, DependsOnlyOnParameters);
const Property<Position, substring> precedingText("preceding text", "preceding texts",
                                                  &preceding_text, DependsOnlyOnParameters);
const Property<Position, substring> followingText("following text", "following texts",
                                                  &following_text, DependsOnlyOnParameters);
const IteratedProperty<string_position_iterator, Text, Position>
    positions_of("position", "positions", DependsOnlyOnParameters);

} // namespace
