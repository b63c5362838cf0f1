// The lookups of a linked type. Tables are sorted slices, so each lookup narrows them with
// binary searches while it walks the inheritance chains.
#include "relevance/engine/registry/GuardType.h"

#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/InspectorBlacklist.h"
#include "relevance/engine/registry/InspectorBlacklisted.h"
#include "relevance/engine/registry/TypeRegistry.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

// std::less gives a total order even for pointers to unrelated objects, which the built-in < does
// not promise. Tables searched by type must be sorted by this same order, or the binary searches
// miss entries.
bool TypeOrder(const GuardType* a, const GuardType* b) {
    return std::less<const GuardType*>()(a, b);
}

// A phrase or cast name to look up, with its order prefix (OrderPrefix), which the tables keep
// for each entry: most comparisons are of these numbers alone.
struct Key {
    ConstData text;
    std::uint64_t prefix;
};

// Orders associations against a phrase, and associations of one phrase against an index type.
struct PhraseOrder {
    // equal_range compares in both directions, entry against key and key against entry, so both
    // overloads are needed and must agree with the order of the table.
    bool operator()(const PropertyAssociation& a, const Key& key) const {
        return OrdersBefore(a.phrase, a.phrasePrefix, key.text, key.prefix);
    }
    bool operator()(const Key& key, const PropertyAssociation& a) const {
        return OrdersBefore(key.text, key.prefix, a.phrase, a.phrasePrefix);
    }
};
// Meaningful only inside a run of one phrase: across phrases the index types are not in order.
struct IndexOrder {
    bool operator()(const PropertyAssociation& a, const GuardType* index) const {
        return TypeOrder(a.indexType, index);
    }
    bool operator()(const GuardType* index, const PropertyAssociation& a) const {
        return TypeOrder(index, a.indexType);
    }
};

// The run of associations whose phrase is `phrase`.
std::span<const PropertyAssociation> PhraseRun(std::span<const PropertyAssociation> properties,
                                               const Key& phrase) {
    // When the phrase is absent both ends are equal, so the result is an empty span.
    auto [first, last] =
        std::equal_range(properties.begin(), properties.end(), phrase, PhraseOrder());
    return {first, last};
}

// The run of associations (all of one phrase) whose index type is exactly `index`.
std::span<const PropertyAssociation> IndexRun(std::span<const PropertyAssociation> run,
                                              const GuardType* index) {
    auto [first, last] = std::equal_range(run.begin(), run.end(), index, IndexOrder());
    return {first, last};
}

const CastEntry* FindCast(std::span<const CastEntry> casts, const Key& name) {
    auto found = std::lower_bound(
        casts.begin(), casts.end(), name, [](const CastEntry& entry, const Key& key) {
            return OrdersBefore(entry.name, entry.namePrefix, key.text, key.prefix);
        });
    // lower_bound gives the first entry not before the name, which may be a different one. The
    // prefixes are compared first because that is cheap; the text still decides, as different
    // names can share a prefix.
    if (found == casts.end() || found->namePrefix != name.prefix || !(found->name == name.text))
        return nullptr;
    return &*found;
}

} // namespace

const BinaryAccessor* BinaryOperatorTable::Lookup(const GuardType& right) const {
    // One remembered hit per table. The acquire load pairs with the release store below, and the
    // right type is compared again because another thread may have replaced the entry. Misses are
    // not remembered.
    if (const BinaryAccessor* last = lastFound.load(std::memory_order_acquire);
        last != nullptr && last->rightType == &right)
        return last;
    auto found = std::lower_bound(operators.begin(), operators.end(), &right,
                                  [](const BinaryAccessor* accessor, const GuardType* key) {
                                      return TypeOrder(accessor->rightType, key);
                                  });
    if (found == operators.end() || (*found)->rightType != &right) return nullptr;
    lastFound.store(*found, std::memory_order_release);
    return *found;
}

// A null name becomes an empty string. nameData is built from this->name, not from the parameter,
// so it gets that replacement; this relies on name being declared before nameData.
GuardType::GuardType(const char* name, const char* parentName, std::size_t valueSize,
                     DestroyFunction destroy, TypeFingerprintFunction fingerprint)
    : name(name != nullptr ? name : ""), parentName(parentName), nameData(ConstCString(this->name)),
      valueSize(valueSize), destroy(destroy), fingerprint(fingerprint) {}

// Compares by identity, not by name, and a type counts as inheriting from itself.
bool GuardType::InheritsFrom(const GuardType& other) const {
    for (const GuardType* type = this; type != nullptr; type = type->parent)
        if (type == &other) return true;
    return false;
}

PropertyDefinition GuardType::Property(ConstData phrase, const GuardType& index) const {
    // Blacklisted associations are never stored here, so a hit can be returned without looking at
    // the flag.
    if (const PropertyAssociation* last = lastProperty.load(std::memory_order_acquire);
        last != nullptr && last->indexType == &index && last->phrase == phrase)
        return {last->accessor, last->plural};
    // Computed once and reused for every table on the way up.
    const Key key{phrase, OrderPrefix(phrase)};
    for (const GuardType* object = this; object != nullptr; object = object->parent) {
        const std::span<const PropertyAssociation> run = PhraseRun(object->Properties(), key);
        if (run.empty()) continue;
        for (const GuardType* indexType = &index; indexType != nullptr;
             indexType = indexType->parent) {
            const std::span<const PropertyAssociation> matches = IndexRun(run, indexType);
            if (matches.empty()) continue;
            const PropertyAssociation& match = matches.front();
            // Thrown at the first match, so a blacklisted property also hides a usable one further
            // up either chain.
            if (match.blacklisted)
                throw InspectorBlacklisted(
                    MakeInspectorBlacklistName(phrase, index.NameData(), NameData()));
            // Only a match for exactly the asked index type stands for the next same question.
            if (match.indexType == &index) lastProperty.store(&match, std::memory_order_release);
            return {match.accessor, match.plural};
        }
    }
    throw OperationNotDefined(phrase);
}

void GuardType::SetPendingProperties(TypeRegistry& linker,
                                     std::span<const PropertyRegistration* const> registrations) {
    propertyLinker = &linker;
    pendingProperties = registrations;
    properties = {};
    // Cleared last, after the linker and the registrations are in place, since Properties uses
    // both as soon as it sees the flag clear.
    propertiesLinked.store(false, std::memory_order_release);
}

void GuardType::SetProperties(std::span<const PropertyAssociation> slice) {
    properties = slice;
    // The release store comes after the slice is written, so a thread that reads the flag as set
    // also sees the finished slice. Swapping the two lines would let it read the old one.
    propertiesLinked.store(true, std::memory_order_release);
}

std::span<const PropertyAssociation> GuardType::Properties() const {
    // The linker must have called SetProperties by the time it returns. A type that never had
    // pending registrations starts with the flag set, so the null linker is not touched and the
    // empty slice is returned.
    if (!PropertiesLinked()) propertyLinker->LinkPropertiesOf(*this);
    return properties;
}

const UnaryAccessor& GuardType::Cast(ConstData castName) const {
    const CastDefinition* definition = NearestCast(castName);
    if (definition == nullptr) throw OperationNotDefined(castName);
    // Checked on every call because NearestCast also returns, and remembers, blacklisted
    // definitions.
    if (definition->blacklisted)
        throw InspectorBlacklisted(MakeInspectorBlacklistName(NameData(), castName));
    return *definition->accessor;
}

const CastDefinition* GuardType::NearestCast(ConstData castName) const {
    if (const CastEntry* last = lastCast.load(std::memory_order_acquire);
        last != nullptr && last->name == castName)
        return &last->definition;
    const Key key{castName, OrderPrefix(castName)};
    for (const GuardType* type = this; type != nullptr; type = type->parent) {
        const CastEntry* entry = FindCast(type->casts, key);
        // An entry without an accessor does not end the walk; the parent's cast of the same name
        // is used instead.
        if (entry != nullptr && entry->definition.accessor != nullptr) {
            lastCast.store(entry, std::memory_order_release);
            return &entry->definition;
        }
    }
    return nullptr;
}

const UnaryAccessor& GuardType::UnaryOperator(UnaryOperatorID id) const {
    // A null slot means this type has no such operator of its own, so the parent is asked.
    for (const GuardType* type = this; type != nullptr; type = type->parent)
        if (const UnaryAccessor* accessor = type->unaryOperators[id]) return *accessor;
    throw OperationNotDefined(ConstData(ConstCString(id.Name())));
}

const BinaryAccessor* GuardType::ExactBinaryOperator(BinaryOperatorID id,
                                                     const GuardType& right) const {
    // An id outside the table answers null here, so FindBinaryOperator finds nothing for it and
    // BinaryOperator throws.
    if (id >= BinaryOperatorID::count) return nullptr;
    return binaryOperators[id].Lookup(right);
}

const BinaryAccessor& GuardType::BinaryOperator(BinaryOperatorID id, const GuardType& right) const {
    const BinaryAccessor* accessor = FindBinaryOperator(id, right);
    if (accessor == nullptr) throw OperationNotDefined(ConstData(ConstCString(id.Name())));
    return *accessor;
}

// Left and right are settled separately, which can leave a pair nobody registered. Say D derives
// from B and R from S, with operators (D, S) and (B, R). For D and R, the first walk stops at D
// because of S, the second at R because of B, and (D, R) does not exist, so the answer is null.
const BinaryAccessor* GuardType::FindBinaryOperator(BinaryOperatorID id,
                                                    const GuardType& right) const {
    // Whether `left` has an operator for `rightType` or one of its ancestors.
    const auto hasForSomeRight = [id](const GuardType& left, const GuardType& rightType) {
        for (const GuardType* r = &rightType; r != nullptr; r = r->parent)
            if (left.ExactBinaryOperator(id, *r) != nullptr) return true;
        return false;
    };
    // Whether `left` or one of its ancestors has an operator for exactly `rightType`.
    const auto someLeftHas = [id](const GuardType& left, const GuardType& rightType) {
        for (const GuardType* l = &left; l != nullptr; l = l->parent)
            if (l->ExactBinaryOperator(id, rightType) != nullptr) return true;
        return false;
    };
    // The usual case: this type has an operator for exactly `right`, which both walks below
    // would settle on at their first step.
    if (const BinaryAccessor* exact = ExactBinaryOperator(id, right)) return exact;
    const GuardType* left = this;
    // Fixes the left type first: the nearest one with an operator for the right type or any of its
    // ancestors.
    while (left != nullptr && !hasForSomeRight(*left, right))
        left = left->parent;
    const GuardType* rightType = &right;
    // Starts again from the most derived right type. Once a left type was found this walk must
    // stop, at the latest at the right ancestor which that left type handles itself.
    while (left != nullptr && rightType != nullptr && !someLeftHas(*left, *rightType))
        rightType = rightType->parent;
    if (left == nullptr || rightType == nullptr) return nullptr;
    return left->ExactBinaryOperator(id, *rightType);
}

void GuardType::SetUnaryOperator(UnaryOperatorID id, const UnaryAccessor* accessor) {
    // An id out of range is ignored, so it cannot write past the array.
    if (id < UnaryOperatorID::count) unaryOperators[id] = accessor;
}

void GuardType::SetBinaryOperators(BinaryOperatorID id,
                                   std::span<const BinaryAccessor* const> slice) {
    if (id < BinaryOperatorID::count) binaryOperators[id].SetOperators(slice);
}

const GuardType* CommonAncestor(const GuardType& a, const GuardType& b) {
    // Tested before the walk, because a type that matches anything need not be an ancestor of the
    // other. If both match anything, b is returned.
    if (a.MatchesAnything()) return &b;
    if (b.MatchesAnything()) return &a;
    // Climbing from a makes the first hit the nearest shared type. If a and b are siblings under
    // P, a itself fails the test and P is returned; if b derives from a, the answer is a at once.
    for (const GuardType* type = &a; type != nullptr; type = type->Parent())
        if (b.InheritsFrom(*type)) return type;
    return nullptr;
}
