// unique_strings: the state of the aggregate "unique values" of strings: the distinct texts in
// the byte order of the relevance "<" of strings, each once, with the number of times it
// occurred. Its results are StringWithMultiplicity values ("string with multiplicity"), strings
// with a "multiplicity".
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/engine/templates/ValueAggregators.h"
#include "relevance/engine/templates/WithMultiplicity.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/core/StringFunctions.h"

#include <cstdint>
#include <map>

using StringWithMultiplicity = WithMultiplicity<inspector_string>;

class unique_strings {
public:
    void Initialize();
    // Counts the value; the first value of each text is kept as it was given.
    void Aggregate(Of, const inspector_string& value);
    // The least text; no value (NoSuchObject) after no values.
    StringWithMultiplicity FirstFinal();
    // The next text; NoSuchObject behind the last. Called again after that, it throws
    // InspectorInternalError.
    StringWithMultiplicity NextFinal();

private:
    using Counts = std::map<inspector_string, std::int64_t, RelevanceLess<inspector_string>>;

    StringWithMultiplicity Current() const;

    Counts counts;
    Counts::iterator cursor = counts.end();
};

integer Multiplicity(Of, const StringWithMultiplicity& value);
