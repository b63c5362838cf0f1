// Counting distinct string values in the order of the relevance "<" of strings.
#include "relevance/types/strings/UniqueStrings.h"

#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/NoSuchObject.h"

// Counts each distinct text in an ordered map, then hands out the entries through one cursor that
// FirstFinal sets and NextFinal advances, so FirstFinal has to come first.
void unique_strings::Initialize() {
    counts.clear();
    cursor = counts.end();
}

void unique_strings::Aggregate(Of, const inspector_string& value) {
    // try_emplace leaves an existing entry alone, so "b", "a", "b" gives "a" with 1 and "b" with
    // 2.
    ++counts.try_emplace(value, 0).first->second;
}

StringWithMultiplicity unique_strings::FirstFinal() {
    cursor = counts.begin();
    return Current();
}

StringWithMultiplicity unique_strings::NextFinal() {
    // Incrementing an end iterator is undefined, so the test comes before the step.
    if (cursor == counts.end()) throw InspectorInternalError("unique_strings", 50);
    ++cursor;
    return Current();
}

StringWithMultiplicity unique_strings::Current() const {
    if (cursor == counts.end()) throw NoSuchObject();
    return StringWithMultiplicity(cursor->first, cursor->second);
}

integer Multiplicity(Of, const StringWithMultiplicity& value) {
    return integer(value.Multiplicity());
}
