// The trims, the type "tuple item" and the tuple-string vocabulary, registered in this order:
// the three trimming casts, the type, "tuple items", the string cast, "string" and "index" of an
// item, "tuple string item" with and without a position and the "tuple string" aggregate.
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/strings/TupleStrings.h"

namespace {

using Text = inspector_string;

const Cast<Text, Text> leftTrimmed("left trimmed string", &LeftTrimmedString,
                                   DependsOnlyOnParameters);
const Cast<Text, Text> rightTrimmed("right trimmed string", &RightTrimmedString,
                                    DependsOnlyOnParameters);
const Cast<Text, Text> trimmed("trimmed string", &TrimmedString, DependsOnlyOnParameters);
const Type<tuple_item, FingerprintingChoice::notFingerprinted> tupleItemType;
const IteratedPropertyOfObject<TupleItemIterator, tuple_item, Text>
    tupleItems("tuple item", "tuple items", &TupleItemIterator::Start, &TupleItemIterator::Finished,
               &TupleItemIterator::Next, DependsOnlyOnParameters);
const Cast<tuple_item, Text> itemAsString("string", &StringOf, DependsOnlyOnParameters);
const Property<tuple_item, Text> itemString("string", "strings", &StringOf,
                                            DependsOnlyOnParameters);
const Property<tuple_item, integer> itemIndex("index", "indexes", &IndexOf,
                                              DependsOnlyOnParameters);
const Prop itemAt("tuple string item", "tuple string items", &TupleStringItem,
                  DependsOnlyOnParameters);
const IteratedPropertyOfObject<TupleStringItemIterator, Text, Text>
    tupleStringItems("tuple string item", "tuple string items", &TupleStringItemIterator::Start,
                     &TupleStringItemIterator::Finished, &TupleStringItemIterator::Next,
                     DependsOnlyOnParameters);
const AggregatePropertyOfObject<tuple_string_concatenation, Text, Text>
    tupleString("tuple string", "tuple strings", &tuple_string_concatenation::Initialize,
                &tuple_string_concatenation::TupleAdd, &tuple_string_concatenation::FirstFinal,
                &tuple_string_concatenation::NextFinal, DependsOnlyOnParameters);

} // namespace
