// The unique-values state called directly, for what the engine never does: asking again after
// the values have ended.
#include "relevance/types/strings/UniqueStrings.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Calls the aggregate state by hand, in the order Initialize, Aggregate, FirstFinal, NextFinal,
// and goes on past the last value.
inspector_string Str(const char* text) {
    return AsPlainInspectorString(ConstData(text, std::strlen(text)));
}

TEST(UniqueStrings, AskingBehindTheEndIsAnInternalError) {
    unique_strings state;
    state.Initialize();
    state.Aggregate(Of{}, Str("b"));
    state.Aggregate(Of{}, Str("a"));
    state.Aggregate(Of{}, Str("b"));
    // "a" sorts before "b" although it came second, so the counts arrive as 1 and then 2.
    EXPECT_EQ(state.FirstFinal().Multiplicity(), 1);
    EXPECT_EQ(state.NextFinal().Multiplicity(), 2);
    // This call moves the cursor to the end; the next one finds it there already and throws the
    // other exception.
    EXPECT_THROW(state.NextFinal(), NoSuchObject);
    try {
        state.NextFinal();
        FAIL() << "no internal error";
    } catch (const InspectorInternalError& e) {
        EXPECT_EQ(MakeString(e.Message()),
                  "Inspector internal error (file: unique_strings line: 50)");
    }
}

TEST(UniqueStrings, InitializeForgetsThePreviousValues) {
    unique_strings state;
    state.Initialize();
    state.Aggregate(Of{}, Str("x"));
    state.Initialize();
    // The map is empty again, so its beginning is its end.
    EXPECT_THROW(state.FirstFinal(), NoSuchObject);
}

} // namespace
