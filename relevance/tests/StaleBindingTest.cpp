// Expressions bound before the type registry relinks (setting the inspector blacklist relinks it
// and frees every type and accessor of the link before) refuse to evaluate with StaleTypeBinding
// instead of reaching freed memory; the same text bound again evaluates as before. Each kind of
// node that keeps accessors or types is evaluated across a relink.
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/evaluation/UnknownTypeName.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/RegistryErrors.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Relink() {
    Set_Inspector_Blacklist(U8(""), nullptr, nullptr);
}

std::string StringOf(const void* value) {
    return MakeString(static_cast<const inspector_string*>(value)->Bytes());
}

TEST(StaleBinding, AConcatenationOfACastEvaluatedAfterARelinkIsRefusedAndBindsAgain) {
    const std::string text = "(\"abc\" as string) & \"d\"";
    ExpressionPtr expression = Bound(text);
    EXPECT_EQ(StringOf(First_Value_Of_Inspector_Expression(expression.get())), "abcd");

    Relink();
    EXPECT_THROW(First_Value_Of_Inspector_Expression(expression.get()), StaleTypeBinding);
    EXPECT_THROW(Next_Value_Of_Inspector_Expression(expression.get()), StaleTypeBinding);
    // Deleting the stale expression (its value from before the relink included) is safe.
    expression.reset();

    expression = Bound(text);
    EXPECT_EQ(StringOf(First_Value_Of_Inspector_Expression(expression.get())), "abcd");
}

TEST(StaleBinding, EveryKindOfNodeRefusesToEvaluateAfterARelink) {
    struct Case {
        const char* kind;
        const char* text;
    };
    const Case cases[] = {
        {"property", "length of \"abc\""},     {"cast", "\"12\" as integer"}, {"operator", "1 + 2"},
        {"whose", "(1; 2; 3) whose (it > 1)"}, {"tuple", "(1, \"a\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Bound and evaluated, then left holding its value over the relink.
        const ExpressionPtr evaluated = Bound(c.text);
        ASSERT_NE(First_Value_Of_Inspector_Expression(evaluated.get()), nullptr);
        // Bound only.
        const ExpressionPtr fresh = Bound(c.text);
        Relink();
        EXPECT_THROW(First_Value_Of_Inspector_Expression(evaluated.get()), StaleTypeBinding);
        EXPECT_THROW(First_Value_Of_Inspector_Expression(fresh.get()), StaleTypeBinding);
        InspectionFingerprint fingerprint;
        EXPECT_THROW(
            First_Value_Of_Inspector_Expression_With_Fingerprint(fresh.get(), &fingerprint),
            StaleTypeBinding);
        EXPECT_THROW(Inspector_Expression_Seems_Unchanged(fresh.get(), &fingerprint),
                     StaleTypeBinding);
        EXPECT_THROW(Coerce_Inspector_Expression(fresh.get(), "string", "string"),
                     StaleTypeBinding);
        EXPECT_NE(First_Value_Of_Inspector_Expression(Bound(c.text).get()), nullptr);
    }
}

// One expression reset and given new text again and again, as a question receiver keeps it,
// across relinks: each coercion converts to the type of the registry's current link (the one
// looked up before a relink is freed by it), and coercions to different names each find their
// own type.
TEST(StaleBinding, AReusedExpressionCoercesToTheNamedTypeOfTheCurrentLink) {
    ExpressionPtr expression = NewExpression();
    const auto coerce = [&](const std::string& text, const char* type) {
        Reset_Inspector_Expression(expression.get());
        Add_Text_To_Inspector_Expression(expression.get(), EncodingCast<UStringRef<UTF8>>(text));
        End_Text_Of_Inspector_Expression(expression.get());
        Coerce_Inspector_Expression(expression.get(), type, "string");
        ConstData name;
        Type_Name_Of_Inspector_Expression(expression.get(), &name);
        EXPECT_EQ(MakeString(name), type) << text;
    };
    coerce("1 + 1", "string");
    EXPECT_EQ(StringOf(First_Value_Of_Inspector_Expression(expression.get())), "2");
    Relink();
    coerce("2 + 2", "string");
    EXPECT_EQ(StringOf(First_Value_Of_Inspector_Expression(expression.get())), "4");
    coerce("3 + 3", "integer");
    coerce("\"a\" & \"b\"", "string");
    EXPECT_EQ(StringOf(First_Value_Of_Inspector_Expression(expression.get())), "ab");
    Relink();
    coerce("5 + 5", "integer");
    EXPECT_THROW(coerce("6", "no such type"), UnknownTypeName);
    coerce("7 > 6", "string");
    EXPECT_EQ(StringOf(First_Value_Of_Inspector_Expression(expression.get())), "True");
}

TEST(StaleBinding, AnIterationHalfWayThroughAtTheRelinkIsRefusedAndDeletedSafely) {
    ExpressionPtr expression = Bound("(it * 2) of (1; 2; 3)");
    Coerce_Inspector_Expression(expression.get(), "string", "string");
    EXPECT_EQ(StringOf(First_Value_Of_Inspector_Expression(expression.get())), "2");
    Relink();
    EXPECT_THROW(Next_Value_Of_Inspector_Expression(expression.get()), StaleTypeBinding);
    ConstData type;
    EXPECT_THROW(Type_Name_Of_Inspector_Expression(expression.get(), &type), StaleTypeBinding);
    expression.reset(); // stops the iteration that was under way
}

TEST(StaleBinding, AResetExpressionTakesNewTextAfterARelink) {
    const ExpressionPtr expression = Bound("1 + 2");
    Relink();
    Reset_Inspector_Expression(expression.get());
    Add_Text_To_Inspector_Expression(expression.get(), U8("\"a\" & \"b\""));
    End_Text_Of_Inspector_Expression(expression.get());
    EXPECT_EQ(StringOf(First_Value_Of_Inspector_Expression(expression.get())), "ab");
}

} // namespace
