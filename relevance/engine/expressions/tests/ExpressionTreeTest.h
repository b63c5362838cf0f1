// A test fixture that owns the expression test vocabulary and builds property nodes over it:
// the nodes of "phrase", "phrase of object" and "phrase index of object", integer literals, and
// a whole evaluation of a tree.
#pragma once

#include "relevance/engine/expressions/ComputedPropertyExpression.h"
#include "relevance/engine/expressions/LiteralExpressions.h"
#include "relevance/engine/expressions/PropertyExpression.h"
#include "relevance/engine/expressions/tests/ExpressionTestVocabulary.h"

#include <gtest/gtest.h>

#include <cstdint>

class ExpressionTreeTest : public testing::Test {
protected:
    // "phrase" of the world.
    PropertyExpression& Global(const char* phrase) {
        return v.Make<PropertyExpression>(ConstData(ConstCString(phrase)), nullptr,
                                          &v.Make<WorldExpression>());
    }
    // "phrase of object".
    PropertyExpression& Of(const char* phrase, Expression& object) {
        return v.Make<PropertyExpression>(ConstData(ConstCString(phrase)), nullptr, &object);
    }
    // "phrase index of object": the index is evaluated once per object value.
    PropertyExpression& IndexedOf(const char* phrase, Expression& index, Expression& object) {
        auto& pairing = v.Make<ComputedPropertyExpression>(&object, &index, true);
        return v.Make<PropertyExpression>(ConstData(ConstCString(phrase)), &pairing, &object);
    }
    Expression& Integer(std::int64_t value) { return v.Make<IntegerExpression>(value); }

    // Binds `root` and reads all its values.
    ExpressionTestVocabulary::Result Run(Expression& root) {
        v.Bind(root);
        return v.Evaluate(root);
    }

    ExpressionTestVocabulary v;
};
