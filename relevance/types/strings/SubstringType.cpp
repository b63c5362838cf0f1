// The relevance type "substring" and the phrases that cut substrings out of strings: "first",
// "last", "substring", "character", "characters", "preceding text", "following text", and the
// casts of a substring to "string" and "substring".
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/strings/SubstringFunctions.h"

namespace {

using Text = inspector_string;

const DerivedType<substring, inspector_string, FingerprintingChoice::fingerprinted> substring_type;

const NumberedProperty<Text, substring> firstByNumber("first", "firsts", &first_characters,
                                                      DependsOnlyOnParameters);
const NumberedProperty<Text, substring> lastByNumber("last", "lasts", &last_characters,
                                                     DependsOnlyOnParameters);
const PropertyByIndexOfObject<substring, StartAndLength, Text>
    tupleSubstring("substring", "substrings", &Substring, DependsOnlyOnParameters);
const NamedProperty<Text, substring> firstByName("first", "firsts", &first_match,
                                                 DependsOnlyOnParameters);
const NamedProperty<Text, substring> lastByName("last", "lasts", &last_match,
                                                DependsOnlyOnParameters);
const Property<substring, substring> precedingText("preceding text", "preceding texts",
                                                   &preceding_text, DependsOnlyOnParameters);
const Property<substring, substring> followingText("following text", "following texts",
                                                   &following_text, DependsOnlyOnParameters);
const NumberedProperty<Text, substring> character_of_string("character", "characters", &character,
                                                            DependsOnlyOnParameters);
const IteratedPropertyOfObject<character_iterator, substring, Text>
    characters_of("character", "characters", &character_iterator::Start,
                  &character_iterator::Finished, &character_iterator::Next,
                  DependsOnlyOnParameters);
const IteratedPropertyByIndexOfObject<substring_iterator, substring, Text, Text>
    substrings_of("substring", "substrings", &substring_iterator::Start,
                  &substring_iterator::Finished, &substring_iterator::Next,
                  DependsOnlyOnParameters);
const Cast<substring, Text> substringToString("string", &AsString, DependsOnlyOnParameters);
const Cast<substring, substring> substringToSubstring("substring", &AsSubString,
                                                      DependsOnlyOnParameters);

} // namespace
