// The relevance type "binary_string" and its vocabulary: the world properties "binary_string"
// (from hexadecimal or percent-encoded text) and "byte", "length", the representability tests,
// "representation in", the byte-wise relations, concatenation with "&", and the casts between
// "binary_string" and "string" in both directions.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/binary/BinaryStringFunctions.h"
#include "relevance/types/binary/EncodingLists.h"
#include "relevance/types/binary/StringToBinaryCasts.h"

namespace {

using Comparison = boolean (*)(const binary_string&, const binary_string&);
using ToString = inspector_string (*)(const binary_string&);
using Length = integer (*)(const binary_string&);

const Type<binary_string, FingerprintingChoice::fingerprinted> binaryStringType;

const NamedGlobalProperty<binary_string> binaryStringOfText("binary_string", "binary_strings",
                                                            &binary_string_of,
                                                            DependsOnlyOnParameters);
const NumberedGlobalProperty<binary_string> byte("byte", "bytes", &byte_of,
                                                 DependsOnlyOnParameters);
const Property<binary_string, integer> length("length", "lengths", Length(&length_of),
                                              DependsOnlyOnParameters);
const Property<binary_string, boolean> representable("representable", "representables",
                                                     &representable_of, DependsOnlyOnParameters);
const Property<binary_string, boolean> representableInUTF8("representable in utf8",
                                                           "representables in utf8",
                                                           &representable_of,
                                                           DependsOnlyOnParameters);
const Property<binary_string, boolean> representableInUTF16("representable in utf16",
                                                            "representables in utf16",
                                                            &representable_in_utf16_of,
                                                            DependsOnlyOnParameters);
const NamedProperty<binary_string, boolean> representableIn("representable in", "representables in",
                                                            &TestMultiEncoding,
                                                            DependsOnlyOnParameters);
const NamedProperty<binary_string, inspector_string> representationIn("representation in",
                                                                      "representations in",
                                                                      &TranscodingMulti,
                                                                      DependsOnlyOnParameters);

const RelationEqual<binary_string, binary_string> equal(DependsOnlyOnParameters,
                                                        Comparison(&operator==));
const RelationLess<binary_string, binary_string> less(DependsOnlyOnParameters,
                                                      Comparison(&operator<));
const RelationLessOrEqual<binary_string, binary_string> lessOrEqual(DependsOnlyOnParameters,
                                                                    Comparison(&operator<=));
const RelationStartsWith<binary_string, binary_string> startsWith(DependsOnlyOnParameters,
                                                                  Comparison(&StartsWith));
const RelationEndsWith<binary_string, binary_string> endsWith(DependsOnlyOnParameters,
                                                              Comparison(&EndsWith));
const RelationContains<binary_string, binary_string> contains(DependsOnlyOnParameters,
                                                              Comparison(&Contains));
const OperatorConcatenate<binary_string, binary_string, binary_string>
    concatenate(DependsOnlyOnParameters, &Concatenate);

const Cast<binary_string, inspector_string> asString("string", ToString(&AsString),
                                                     DependsOnlyOnParameters);
const Cast<binary_string, inspector_string> asUTF8String("utf8 string", ToString(&AsString),
                                                         DependsOnlyOnParameters);
const Cast<binary_string, inspector_string> asUTF16String("utf16 string", &AsUTF16String,
                                                          DependsOnlyOnParameters);
const Cast<binary_string, inspector_string> asLocalString("local string", &AsLocalString,
                                                          DependsOnlyOnParameters);
const Cast<binary_string, inspector_string> asZqvString("zqv string", &AsZqvString,
                                                        DependsOnlyOnParameters);

const Cast<inspector_string, binary_string> asBinaryString("binary_string", &AsBinaryString,
                                                           DependsOnlyOnParameters);
const Cast<inspector_string, binary_string>
    asBinaryUTF8String("utf8 binary_string", &AsBinaryUTF8String, DependsOnlyOnParameters);
const Cast<inspector_string, binary_string>
    asBinaryUTF16String("utf16 binary_string", &AsBinaryUTF16String, DependsOnlyOnParameters);
const Cast<inspector_string, binary_string>
    asBinaryLocalString("local binary_string", &AsBinaryLocalString, DependsOnlyOnParameters);
const Cast<inspector_string, binary_string>
    asBinaryZqvString("zqv binary_string", &AsBinaryZqvString, DependsOnlyOnParameters);

} // namespace
