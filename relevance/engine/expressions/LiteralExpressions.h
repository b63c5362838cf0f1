// The leaves of an expression tree: integer and string literals, the integer literal that has no
// value (a numeral too large to represent), the world, and the word "it". Each evaluation of a
// literal yields exactly one value (none for NoIntegerExpression); "it" yields whatever value its
// referent, the source of the innermost enclosing filter or computed property, holds at the time.
#pragma once

#include "relevance/engine/expressions/ConstantExpression.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>
#include <utility>

class IntegerExpression : public ConstantExpression {
public:
    explicit IntegerExpression(std::int64_t value) : integer(value) {}

    Error GetFirst() override;
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    const char* GetExpressionName() const override { return "IntegerExpression"; }

private:
    std::int64_t integer;
};

class NoIntegerExpression : public ConstantExpression {
public:
    // Leaves no current value: a consumer that needs one gets error 1.
    Error GetFirst() override;
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    const char* GetExpressionName() const override { return "NoIntegerExpression"; }
};

class StringExpression : public ConstantExpression {
public:
    explicit StringExpression(const inspector_string& text) : text(text) {}
    // The whole of `body`, which is `characters` characters long; the literal takes it over
    // (its size is read before the string constructor moves it).
    StringExpression(SharedUString<UTF8>&& body, std::uint32_t characters)
        : text(std::move(body), 0, characters, 0, body.SizeInUnits()) {}

    Error GetFirst() override;
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    const char* GetExpressionName() const override { return "StringExpression"; }

private:
    inspector_string text;
};

class WorldExpression : public ConstantExpression {
public:
    Error GetFirst() override;
    // Keeps the referent it is bound with: a filter or computed property over the world node
    // itself leaves the meaning of "it" unchanged.
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    const Expression* ReferentForIt() const override { return referent; }
    const char* GetExpressionName() const override { return "WorldExpression"; }

private:
    const Expression* referent = nullptr;
};

class ItExpression : public ConstantExpression {
public:
    // Yields the referent's current value, possibly none.
    Error GetFirst() override;
    // Throws ItUsedWithoutWhose without a referent; takes the referent's type.
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override;
    const char* GetExpressionName() const override { return "ItExpression"; }

private:
    const Expression* referent = nullptr;
};
