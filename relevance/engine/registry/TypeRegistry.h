// TypeRegistry: collects the registrations of the registration interface and links them into
// GuardTypes that expressions bind against. Linking (Validate) is a full relink from the lists,
// so registrations may arrive in any order; any registration or unregistration clears the
// validated flag, and the engine context relinks before the next lookup.
//
// Linking never fails for bad registrations: a registration naming an unknown (or malformed)
// type is skipped, a type name registered twice is left out with everything that names it, a
// parent larger than its child is ignored, and a parent chain that loops is cut. Properties and
// casts named by the blacklist stay linked and fail when looked up (InspectorBlacklisted).
//
// Relinking frees every type, accessor copy, tuple type and tagged type of the previous link.
// Each link has a generation number; whatever keeps linked types records the generation it
// bound against and calls CheckGeneration before using them, which throws StaleTypeBinding
// after a relink instead of letting it read freed memory.
//
// Properties are linked per object type, the first time a property of the type is looked up: a
// link only groups the property registrations by their object type (and, with a blacklist and a
// log, reports the blacklisted ones then, as a full link of them would), so that a program that
// asks about a few types does not link the thousands of properties of all the others.
//
// Concurrency: linking takes no lock and must not run while other threads use the registry (the
// engine context links only on its owner thread). Lookups are read-only, except that tuple and
// tagged types are created on demand under their caches' mutexes, and that the first lookup of
// a type's properties links them under a mutex of their own, so binding on several threads at
// once is safe.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/containers/ExtensibleArray.h"
#include "foundation/core/threads/MutexGuarded.h"
#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorBlacklist.h"
#include "relevance/engine/registry/PropertyAccessor.h"
#include "relevance/engine/registry/RegistrationList.h"
#include "relevance/engine/registry/RegistrationRecords.h"
#include "relevance/engine/registry/TaggedTypeDefinition.h"
#include "relevance/engine/registry/TupleDefinition.h"
#include "relevance/engine/registry/TypeTables.h"
#include "relevance/engine/registry/UnaryAccessor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class InspectorBlacklistLog;

class TypeRegistry {
public:
    TypeRegistry();
    ~TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // The lists the registration functions append to.
    RegistrationList<TypeRegistration>& TypeRegistrations() { return types; }
    RegistrationList<PropertyRegistration>& PropertyRegistrations() { return properties; }
    RegistrationList<CastRegistration>& CastRegistrations() { return casts; }
    RegistrationList<UnaryOperatorRegistration>& UnaryOperatorRegistrations() {
        return unaryOperators;
    }
    RegistrationList<BinaryOperatorRegistration>& BinaryOperatorRegistrations() {
        return binaryOperators;
    }

    bool IsValidated() const { return validated; }
    // Relinks everything from the lists. Blacklisted properties and casts are reported to `log`
    // (when given): a property's singular then plural key, a cast's key.
    void Validate(InspectorBlacklistLog* log = nullptr);
    // Keeps a copy of the blacklist text, then relinks with `log`.
    void SetBlacklist(ConstData text, InspectorBlacklistLog* log);
    const std::string& BlacklistText() const { return blacklistText; }

    // The type of `name`: a structured name (IsStructuredTypeName) is built from its members,
    // any other is looked up in the type table. Null when unknown. Malformed structured names
    // throw the type name errors.
    GuardType* MutableLookup(ConstData name);
    // The tuple type (tagged when the name has a tag) of a structured name; null when a member
    // is unknown or empty, when the member list is empty, or when the name is nested deeper
    // than maximumTypeNameDepth.
    GuardType* LookupStructuredType(ConstData name);
    // The tuple type of (first member type, rest type), the same object until the next relink.
    GuardType* MutableTupleType(const GuardType& first, const GuardType& rest);
    // The type tagged with `tag`, the same object until the next relink.
    GuardType* MutableTaggedType(const GuardType& type, ConstData tag);
    // As MutableTaggedType, but the type itself for an empty tag.
    const GuardType* TaggedType(const GuardType& type, ConstData tag);
    // The tuple type of (first, rest), tagged with `tag` when it is not empty.
    GuardType* MutableStructureType(const GuardType& first, const GuardType& rest, ConstData tag);
    // The names in the type table.
    std::set<std::string> RegisteredTypes() const;

    // The well-known types; null when not registered (or not linked yet).
    const GuardType* BooleanType() const { return booleanType; }
    const GuardType* WorldType() const { return worldType; }
    const GuardType* IntegerType() const { return integerType; }
    const GuardType* StringType() const { return stringType; }
    const GuardType* UndefinedType() const { return undefinedType; }

    // The number of links made so far (and of resets): types looked up under one generation
    // live exactly as long as the generation stays the same.
    std::uint64_t Generation() const { return generation; }
    // Throws StaleTypeBinding when `bound` is not the current generation.
    void CheckGeneration(std::uint64_t bound) const;

    // Structured names nested deeper than this name no type.
    static constexpr std::uint32_t maximumTypeNameDepth = 64;

    // Links the pending properties of `type`, a type of the current link (GuardType::Properties
    // calls it on the first lookup); nothing when another thread linked them first.
    void LinkPropertiesOf(const GuardType& type);

private:
    struct TupleCache {
        ExtensibleArray<TupleDefinition, 64> definitions;
        std::map<std::pair<const GuardType*, const GuardType*>, GuardType*> types;
    };
    struct TaggedCache {
        ExtensibleArray<TaggedTypeDefinition, 64> definitions;
        std::map<std::pair<const GuardType*, std::string>, GuardType*, std::less<>> types;
    };

    void Reset();
    void Link(InspectorBlacklistLog* log);
    void LinkTypes();
    void FindWellKnownTypes();
    void LinkParents();
    void BreakParentCycles();
    void LinkProperties(InspectorBlacklistLog* log);
    void GroupPropertyRegistrations();
    void LogBlacklistedProperties(InspectorBlacklistLog& log);
    bool IsBlacklisted(const PropertyRegistration& registration) const;
    void LinkCasts(InspectorBlacklistLog* log);
    void LinkUnaryOperators();
    void LinkBinaryOperators();
    void LinkTupleFunctions();

    GuardType* TableLookup(ConstData name) const;
    // MutableLookup for linking, where a malformed name is just an unknown one.
    GuardType* LinkLookup(const char* name);
    GuardType* UncachedLinkLookup(const char* name);
    GuardType* Lookup(ConstData name, std::uint32_t depth);
    GuardType* LookupStructured(ConstData name, std::uint32_t depth);

    // Declared first: the lists clear it when they are destroyed.
    std::atomic<bool> validated{false};
    RegistrationList<TypeRegistration> types{validated};
    RegistrationList<CastRegistration> casts{validated};
    RegistrationList<UnaryOperatorRegistration> unaryOperators{validated};
    RegistrationList<BinaryOperatorRegistration> binaryOperators{validated};
    RegistrationList<PropertyRegistration> properties{validated};

    std::vector<std::unique_ptr<GuardType>> createdTypes;
    std::vector<std::pair<ConstData, GuardType*>> typeTable; // sorted by name
    // The first eight bytes of each name of the type table, as ordered numbers (OrderPrefix):
    // a lookup searches these and compares whole names only where they are equal.
    std::vector<std::uint64_t> typePrefixes;
    // The property registrations grouped by object type, in list order within each type: each
    // type's run is its pending properties.
    std::vector<const PropertyRegistration*> pendingProperties;
    // The properties linked so far, one array per object type, and their accessor copies; both
    // grow under `propertyLinking`.
    std::deque<std::vector<PropertyAssociation>> associations;
    std::deque<PropertyAccessor> propertyAccessors;
    std::mutex propertyLinking;
    std::vector<CastEntry> castEntries;
    std::deque<UnaryAccessor> castAccessors;
    std::deque<UnaryAccessor> unaryAccessors;
    std::deque<BinaryAccessor> binaryAccessors;
    std::vector<const BinaryAccessor*> binaryTable;

    MutexGuarded<TupleCache> tuples;
    MutexGuarded<TaggedCache> tagged;

    GuardType* booleanType = nullptr;
    GuardType* worldType = nullptr;
    GuardType* integerType = nullptr;
    GuardType* stringType = nullptr;
    GuardType* undefinedType = nullptr;

    // Recent answers of LinkLookup in the current link, by name pointer. Registrations name
    // their types with string literals, so the thousands of lookups of a link come down to a
    // few hundred pointers; a pointer that lost its slot is looked up again.
    struct LinkLookupEntry {
        const char* name = nullptr;
        GuardType* type = nullptr;
        bool used = false;
    };
    static constexpr int linkLookupBits = 9;
    std::array<LinkLookupEntry, std::size_t{1} << linkLookupBits> linkLookups{};

    std::string blacklistText;
    // Built from the text by each link; read by the property links that follow it.
    InspectorBlacklist blacklist;
    bool linking = false;
    std::atomic<std::uint64_t> generation{0};
};
