// GuardType: one relevance type as the type registry links it. It holds what was registered
// (name, value size, destroy and fingerprint functions, parent name), the parent the registry
// resolved, and the tables through which binding finds the type's properties, casts and
// operators. Tuple and tagged types are GuardTypes too, with their two member type pointers set.
//
// Every lookup walks the inheritance chain from the type itself upwards and never returns null:
// it throws OperationNotDefined when nothing applies and InspectorBlacklisted when the first
// match is blacklisted (a blacklisted inspector is never skipped for a less specific one).
//
// GuardTypes are created and owned by the registry and replaced when it relinks; all tables are
// slices of the registry's arrays. They are read-only, and so safe to share between threads,
// once linked. A type's properties are the exception: the registry hands it the registrations
// whose object type it is, and links them the first time a property of the type (or of a type
// derived from it) is looked up, once, on whichever thread asks first.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/TypeTables.h"
#include "relevance/engine/registry/UnaryOperatorID.h"
#include "relevance/engine/syntax/BinaryOperatorID.h"

#include <atomic>
#include <cstddef>
#include <span>

struct PropertyRegistration;
class TypeRegistry;

class GuardType {
public:
    // `name` and `parentName` (null: no parent) must outlive the type.
    GuardType(const char* name, const char* parentName, std::size_t valueSize,
              DestroyFunction destroy, TypeFingerprintFunction fingerprint);
    GuardType(const GuardType&) = delete;
    GuardType& operator=(const GuardType&) = delete;

    const char* Name() const { return name; }
    ConstData NameData() const { return nameData; }
    const char* ParentName() const { return parentName; }
    std::size_t ValueSize() const { return valueSize; }
    DestroyFunction Destructor() const { return destroy; }
    TypeFingerprintFunction Fingerprint() const { return fingerprint; }
    // Runs the destroy function on a value of this type (nothing when the type has none).
    void DestroyValue(const void* value) const {
        if (destroy != nullptr) destroy(value);
    }

    const GuardType* Parent() const { return parent; }
    // The members of a tuple type: the first member's type and the type of the rest (another
    // tuple type, or the world type after the last member). Null for other types.
    const GuardType* FirstMemberType() const { return firstMember; }
    const GuardType* RestType() const { return rest; }
    bool IsTuple() const { return firstMember != nullptr; }
    // Set on the type named "undefined" only.
    bool MatchesAnything() const { return matchesAnything; }

    // Whether `other` is this type or one of its ancestors.
    bool InheritsFrom(const GuardType& other) const;

    // The property of `phrase` on an object of this type with an index of type `index` (the
    // world type for a property without index). Every index ancestor is tried on this type
    // before the parent of this type is looked at.
    PropertyDefinition Property(ConstData phrase, const GuardType& index) const;
    // The cast named `castName` of this type or its nearest ancestor that has one.
    const UnaryAccessor& Cast(ConstData castName) const;
    const UnaryAccessor& UnaryOperator(UnaryOperatorID id) const;
    // The operator with this type on the left and `right` on the right: the most derived left
    // type that has one for some ancestor of `right`, then the most derived right type that
    // some ancestor of that left type has one for. When that pair is not registered the
    // combination is ambiguous and the lookup fails; it never falls back to a less derived pair.
    const BinaryAccessor& BinaryOperator(BinaryOperatorID id, const GuardType& right) const;
    // The operator registered for exactly this left type, `id` and `right`; null when none.
    const BinaryAccessor* ExactBinaryOperator(BinaryOperatorID id, const GuardType& right) const;

    // For callers that only ask whether a lookup would succeed: the cast definition that Cast
    // finds (blacklisted or not), and the operator that BinaryOperator finds; null where those
    // throw OperationNotDefined.
    const CastDefinition* NearestCast(ConstData castName) const;
    const BinaryAccessor* FindBinaryOperator(BinaryOperatorID id, const GuardType& right) const;

    // Set by the registry while linking.
    void SetParent(const GuardType* type) { parent = type; }
    void SetTupleMembers(const GuardType* first, const GuardType* restType) {
        firstMember = first;
        rest = restType;
    }
    void SetMatchesAnything(bool matches) { matchesAnything = matches; }
    // The registrations of this type's properties, which `linker` links on the first lookup
    // (LinkPropertiesOf, which hands the result to SetProperties).
    void SetPendingProperties(TypeRegistry& linker,
                              std::span<const PropertyRegistration* const> registrations);
    std::span<const PropertyRegistration* const> PendingProperties() const {
        return pendingProperties;
    }
    bool PropertiesLinked() const { return propertiesLinked.load(std::memory_order_acquire); }
    // A slice sorted by (phrase, index type identity); the properties are linked from then on.
    void SetProperties(std::span<const PropertyAssociation> slice);
    // A slice sorted by cast name.
    void SetCasts(std::span<const CastEntry> slice) { casts = slice; }
    void SetUnaryOperator(UnaryOperatorID id, const UnaryAccessor* accessor);
    // A slice sorted by right operand type identity.
    void SetBinaryOperators(BinaryOperatorID id, std::span<const BinaryAccessor* const> slice);

    // The linked properties (linked now when they are still pending).
    std::span<const PropertyAssociation> Properties() const;
    std::span<const CastEntry> Casts() const { return casts; }

private:
    const char* name;
    const char* parentName;
    ConstData nameData;
    std::size_t valueSize;
    DestroyFunction destroy;
    TypeFingerprintFunction fingerprint;
    const GuardType* parent = nullptr;
    const GuardType* firstMember = nullptr;
    const GuardType* rest = nullptr;
    bool matchesAnything = false;
    // Clear from SetPendingProperties to SetProperties: `properties` is read only once it is set.
    std::atomic<bool> propertiesLinked{true};
    TypeRegistry* propertyLinker = nullptr;
    std::span<const PropertyRegistration* const> pendingProperties;
    std::span<const PropertyAssociation> properties;
    std::span<const CastEntry> casts;
    const UnaryAccessor* unaryOperators[UnaryOperatorID::count] = {};
    BinaryOperatorTable binaryOperators[BinaryOperatorID::count];
    // The last cast and the last property that a lookup of this type found: binding asks for the
    // same name on the same type again and again ("string" for every answer), and the tables of a
    // linked type never change, so a lookup of the same name (and, for a property, an index of
    // exactly the found association's type) finds the same entry. Any thread may replace them.
    mutable std::atomic<const CastEntry*> lastCast{nullptr};
    mutable std::atomic<const PropertyAssociation*> lastProperty{nullptr};
};

// The nearest type that both `a` and `b` are or descend from: when either matches anything, the
// other; otherwise the first of a, a's parent, ... from which b inherits; null when none.
const GuardType* CommonAncestor(const GuardType& a, const GuardType& b);
