// ImplicitTupleConversion: the node a tuple coercion puts on top of a tuple-valued root when
// its caller accepts only some member types. Every member whose type is none of the supported
// types (at any depth of the member chain) is converted by the named cast; members and links
// that need no conversion are shared with the child's value, not copied. The conversions'
// storage and the spare links for rebuilt tuples are reserved once, at binding, and reused for
// every value.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/arena/ObjectHolder.h"
#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/registry/TupleNode.h"

#include <cstdint>
#include <memory>
#include <vector>

struct UnaryAccessor;

class ImplicitTupleConversion final : public Expression {
public:
    // `supported` should end with the world type; `castName` must live as long as the node.
    ImplicitTupleConversion(Expression& child, std::vector<const GuardType*> supported,
                            const GuardType& target, ConstData castName);
    ~ImplicitTupleConversion() override;

    Error GetFirst() override;
    Error GetNext() override;
    Error Stop() override;

    bool DependencyOnItKnown() const override { return false; }
    void AddDependencyOnIt(Fingerprinter&) const override {}
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    // Binds this node over an already bound child.
    void BindLate(StackAllocatorBase& arena);
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override { return {&child}; }
    const char* GetExpressionName() const override { return "ImplicitTupleConversion"; }

    bool IsSupportedType(const GuardType& type) const;

private:
    struct Conversion {
        const UnaryAccessor* cast = nullptr;
        std::unique_ptr<ConstObjectHolder> converted;
    };

    const GuardType& ConvertType(const GuardType& type, StackAllocatorBase& arena);
    // The child's current value with the unsupported members converted; null when a member's
    // cast gave no value.
    const void* ConvertValue();
    const void* ConvertSubValue(const void* value, const GuardType& type);
    Error AfterChildStep(Error error);
    void ClearConverted();
    bool AllCastsMatch(bool holding) const;

    Expression& child;
    std::vector<const GuardType*> supported;
    const GuardType& target;
    ConstData castName;
    std::vector<Conversion> conversions;
    std::vector<TupleNode*> spareLinks;
    std::size_t nextConversion = 0;
    std::size_t nextLink = 0;
};
