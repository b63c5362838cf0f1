// BoundNodeFacts: reading a bound node's registration by repeating the lookup its binding made
// (property phrase, cast name or operator id, on the bound operand types).
#include "tools/query/dump/BoundNodeFacts.h"

#include "relevance/engine/expressions/BinaryOperatorExpression.h"
#include "relevance/engine/expressions/CastExpression.h"
#include "relevance/engine/expressions/PropertyExpression.h"
#include "relevance/engine/expressions/UnaryOperatorExpression.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/TypeRegistry.h"

namespace {

// Turns one bound node into a flat record of names and an operator id. DescribeBoundNode is the
// way in: it picks a helper by the node's class, and the helper takes the operand types from
// GetLeaf and asks the type registry for the accessor again. Type names are read from that
// accessor, so they are the registered types rather than those of the operands. When the operands
// do not have the expected number or types, a helper returns the default record, Kind::Other,
// which callers skip.
BoundNodeFacts DescribeProperty(const PropertyExpression& node) {
    BoundNodeFacts facts;
    const std::vector<const Expression*> leaf = node.GetLeaf();
    const GuardType* world = GetEngineContext().GetTypeRegistry().WorldType();
    if (leaf.empty() || world == nullptr) return facts;
    // After binding the node lists its index and its object, or one node that serves as both;
    // the world stands in for the side that was not written.
    const bool parentIsWorld = node.ParentIsWorld();
    // With two leaves, leaf[0] is the index and leaf[1] the object. With one leaf under the world,
    // the object type is the world and the leaf gives the index type; with one leaf otherwise, the
    // leaf is the object and the world becomes the index type.
    const GuardType* objectType = leaf.size() == 2 ? leaf[1]->Type()
                                  : parentIsWorld  ? world
                                                   : leaf[0]->Type();
    const GuardType* indexType = leaf.size() == 2 || parentIsWorld ? leaf[0]->Type() : world;
    if (objectType == nullptr || indexType == nullptr) return facts;
    const PropertyAccessor* accessor = objectType->Property(node.Phrase(), *indexType).accessor;
    facts.kind = BoundNodeFacts::Kind::Property;
    facts.subjectType = accessor->objectType->NameData();
    facts.resultType = accessor->resultType->NameData();
    // The phrase is taken from the node, not the accessor, so a property asked for in the plural
    // is recorded in the plural.
    facts.name = node.Phrase();
    facts.worldProperty = parentIsWorld;
    return facts;
}

BoundNodeFacts DescribeCast(const CastExpression& node) {
    BoundNodeFacts facts;
    const std::vector<const Expression*> leaf = node.GetLeaf();
    // The cast is looked up on the operand's type, so an operand without a type ends here as
    // Kind::Other.
    if (leaf.size() != 1 || leaf[0]->Type() == nullptr) return facts;
    const ConstData castName = node.CastName();
    const UnaryAccessor& accessor = leaf[0]->Type()->Cast(castName);
    facts.kind = BoundNodeFacts::Kind::Cast;
    facts.subjectType = accessor.operandType->NameData();
    facts.resultType = accessor.resultType->NameData();
    facts.name = castName;
    return facts;
}

BoundNodeFacts DescribeUnary(const UnaryOperatorExpression& node) {
    BoundNodeFacts facts;
    const std::vector<const Expression*> leaf = node.GetLeaf();
    if (leaf.size() != 1 || leaf[0]->Type() == nullptr) return facts;
    const UnaryOperatorID id = node.Id();
    const UnaryAccessor& accessor = leaf[0]->Type()->UnaryOperator(id);
    facts.kind = BoundNodeFacts::Kind::UnaryOperator;
    facts.subjectType = accessor.operandType->NameData();
    facts.resultType = accessor.resultType->NameData();
    facts.operatorId = id;
    return facts;
}

BoundNodeFacts DescribeBinary(const BinaryOperatorExpression& node) {
    BoundNodeFacts facts;
    const std::vector<const Expression*> leaf = node.GetLeaf();
    if (leaf.size() != 2 || leaf[0]->Type() == nullptr || leaf[1]->Type() == nullptr) return facts;
    const BinaryOperatorID id = node.Id();
    // The lookup starts at the left operand's type and takes the right one as its argument, so
    // swapping the leaves would ask for a different operator.
    const BinaryAccessor& accessor = leaf[0]->Type()->BinaryOperator(id, *leaf[1]->Type());
    facts.kind = BoundNodeFacts::Kind::BinaryOperator;
    facts.subjectType = accessor.leftType->NameData();
    facts.otherType = accessor.rightType->NameData();
    facts.resultType = accessor.resultType->NameData();
    facts.operatorId = id;
    return facts;
}

} // namespace

BoundNodeFacts DescribeBoundNode(const Expression& node) {
    // The helpers test the types of the leaves but not of the node itself, so an unbound node has
    // to be turned away before they run.
    if (node.Type() == nullptr) return {};
    if (const auto* property = dynamic_cast<const PropertyExpression*>(&node))
        return DescribeProperty(*property);
    if (const auto* cast = dynamic_cast<const CastExpression*>(&node)) return DescribeCast(*cast);
    if (const auto* unary = dynamic_cast<const UnaryOperatorExpression*>(&node))
        return DescribeUnary(*unary);
    if (const auto* binary = dynamic_cast<const BinaryOperatorExpression*>(&node))
        return DescribeBinary(*binary);
    return {};
}
