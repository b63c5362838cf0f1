// Linking the registrations into types, and the lookups by name that binding performs.
//
// A link runs in this order: reset; types (sorted by name, names registered more than once left
// out); the well-known types (needed from here on: structured names start from the world type
// and tuple types take "string" and "boolean"); parents; properties; casts; unary and binary
// operators; finally the string casts and comparisons of the tuple types created while linking,
// which need the members' casts and operators in place. Properties are only grouped by object
// type then (and the blacklisted ones reported): each type links its own on its first lookup.
#include "relevance/engine/registry/TypeRegistry.h"

#include "relevance/engine/registry/InspectorBlacklist.h"
#include "relevance/engine/registry/InspectorBlacklistLog.h"
#include "relevance/engine/registry/RegistryErrors.h"
#include "relevance/engine/registry/TypeNameErrors.h"
#include "relevance/engine/registry/TypeNames.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace {

bool TypeOrder(const GuardType* a, const GuardType* b) {
    return std::less<const GuardType*>()(a, b);
}

ConstData Name(const char* name) {
    return ConstData(ConstCString(name));
}

// The order in which a type's properties are searched: by phrase, then by index type identity.
// Equal keys keep the order in which they were added, so that which of two registrations of one
// key a lookup finds does not depend on the other registrations.
void SortAssociations(std::vector<PropertyAssociation>& associations) {
    std::stable_sort(associations.begin(), associations.end(),
                     [](const PropertyAssociation& a, const PropertyAssociation& b) {
                         if (a.phrasePrefix != b.phrasePrefix)
                             return a.phrasePrefix < b.phrasePrefix;
                         if (!(a.phrase == b.phrase)) return a.phrase < b.phrase;
                         return TypeOrder(a.indexType, b.indexType);
                     });
}

// Calls visit(first, last) for each run [first, last) of consecutive indexes below `count` that
// `same(first, i)` holds for.
template <class Same, class Visit>
void ForEachRun(std::size_t count, Same same, Visit visit) {
    for (std::size_t first = 0; first < count;) {
        std::size_t last = first + 1;
        while (last < count && same(first, last))
            ++last;
        visit(first, last);
        first = last;
    }
}

// The runs of the property registrations by object type while they are grouped: a table of
// the types seen, open addressing over their addresses, with the runs in the order the types
// were first seen. A link groups a few thousand registrations over a few hundred types.
class TypeRuns {
public:
    struct Run {
        std::uint32_t count = 0;
        std::uint32_t next = 0;
    };

    explicit TypeRuns(std::size_t expectedTypes) { Resize(expectedTypes); }

    // The run of `type`, a new empty one the first time. References stay valid until the next
    // new type.
    Run& Of(GuardType* type) {
        std::size_t& slot = Slot(type);
        if (slot == 0) {
            types_.push_back(type);
            runs_.emplace_back();
            slot = types_.size();
            if (2 * types_.size() > slots_.size()) Resize(types_.size());
        }
        return runs_[Slot(type) - 1];
    }

    // Calls visit(type, run) for each type in the order of first sight.
    template <class Visit>
    void ForEach(Visit visit) {
        for (std::size_t i = 0; i < types_.size(); ++i)
            visit(types_[i], runs_[i]);
    }

private:
    static std::size_t Hash(const GuardType* type) {
        constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15; // spreads nearby addresses
        return static_cast<std::size_t>(
            (std::uint64_t{reinterpret_cast<std::uintptr_t>(type)} * multiplier) >> 32);
    }

    // The slot of `type`: the position of its run plus one, or 0 where it is to go.
    std::size_t& Slot(const GuardType* type) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = Hash(type) & mask;; at = (at + 1) & mask)
            if (slots_[at] == 0 || types_[slots_[at] - 1] == type) return slots_[at];
    }

    void Resize(std::size_t types) {
        std::size_t size = 64;
        while (size < 4 * types)
            size *= 2;
        slots_.assign(size, 0);
        for (std::size_t i = 0; i < types_.size(); ++i)
            Slot(types_[i]) = i + 1;
    }

    std::vector<std::size_t> slots_;
    std::vector<GuardType*> types_;
    std::vector<Run> runs_;
};

} // namespace

TypeRegistry::TypeRegistry() = default;

TypeRegistry::~TypeRegistry() {
    Reset();
}

void TypeRegistry::CheckGeneration(std::uint64_t bound) const {
    if (bound != generation) throw StaleTypeBinding();
}

void TypeRegistry::SetBlacklist(ConstData text, InspectorBlacklistLog* log) {
    blacklistText = MakeString(text);
    Validate(log);
}

void TypeRegistry::Validate(InspectorBlacklistLog* log) {
    Reset();
    linking = true;
    try {
        Link(log);
    } catch (...) {
        // A failed link (no memory, or a log that threw) leaves nothing half linked behind.
        linking = false;
        Reset();
        throw;
    }
    linking = false;
    linkLookups.fill({});
    validated = true;
}

void TypeRegistry::Link(InspectorBlacklistLog* log) {
    LinkTypes();
    FindWellKnownTypes();
    LinkParents();
    blacklist = InspectorBlacklist{ConstData(blacklistText)};
    LinkProperties(log);
    LinkCasts(log);
    LinkUnaryOperators();
    LinkBinaryOperators();
    LinkTupleFunctions();
}

void TypeRegistry::Reset() {
    ++generation;
    validated = false;
    {
        auto cache = tagged.Acquire();
        cache->types.clear();
        cache->definitions.ReleaseAll();
    }
    {
        auto cache = tuples.Acquire();
        cache->types.clear();
        cache->definitions.ReleaseAll();
    }
    linkLookups.fill({});
    typeTable.clear();
    typePrefixes.clear();
    pendingProperties.clear();
    associations.clear();
    castEntries.clear();
    propertyAccessors.clear();
    castAccessors.clear();
    unaryAccessors.clear();
    booleanType = worldType = integerType = stringType = undefinedType = nullptr;
    createdTypes.clear();
    binaryAccessors.clear();
    binaryTable.clear();
}

void TypeRegistry::LinkTypes() {
    types.ForEach([this](const TypeRegistration& registration) {
        createdTypes.push_back(std::make_unique<GuardType>(
            registration.typeName, registration.parentTypeName, registration.valueSize,
            registration.destroy, registration.fingerprint));
    });
    std::vector<std::pair<ConstData, GuardType*>> named;
    named.reserve(createdTypes.size());
    for (const auto& type : createdTypes)
        named.emplace_back(type->NameData(), type.get());
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // A name registered more than once names no type at all.
    ForEachRun(
        named.size(),
        [&](std::size_t a, std::size_t b) { return named[a].first == named[b].first; },
        [&](std::size_t first, std::size_t last) {
            if (last == first + 1) typeTable.push_back(named[first]);
        });
    typePrefixes.reserve(typeTable.size());
    for (const auto& [name, type] : typeTable)
        typePrefixes.push_back(OrderPrefix(name));
}

void TypeRegistry::FindWellKnownTypes() {
    booleanType = TableLookup(ConstData("boolean"));
    worldType = TableLookup(ConstData());
    integerType = TableLookup(ConstData("integer"));
    stringType = TableLookup(ConstData("string"));
    undefinedType = TableLookup(ConstData("undefined"));
    if (undefinedType != nullptr) undefinedType->SetMatchesAnything(true);
}

void TypeRegistry::LinkParents() {
    for (const auto& [name, type] : typeTable) {
        if (type->ParentName() == nullptr) continue;
        GuardType* parent = LinkLookup(type->ParentName());
        // A value of a derived type must be usable as a value of its parent.
        if (parent != nullptr && type->ValueSize() < parent->ValueSize()) parent = nullptr;
        type->SetParent(parent);
    }
    BreakParentCycles();
}

void TypeRegistry::BreakParentCycles() {
    // A chain that comes back to its start is cut there; walks are bounded by the number of
    // types, so a loop not through the start is left for a later type of the loop to cut.
    const std::size_t limit = typeTable.size() + tuples.Acquire()->definitions.Count() +
                              tagged.Acquire()->definitions.Count();
    for (const auto& [name, type] : typeTable) {
        std::size_t steps = 0;
        for (const GuardType* ancestor = type->Parent(); ancestor != nullptr && steps <= limit;
             ancestor = ancestor->Parent(), ++steps) {
            if (ancestor == type) {
                type->SetParent(nullptr);
                break;
            }
        }
    }
}

void TypeRegistry::LinkProperties(InspectorBlacklistLog* log) {
    if (log != nullptr && !blacklist.IsEmpty()) LogBlacklistedProperties(*log);
    GroupPropertyRegistrations();
}

void TypeRegistry::GroupPropertyRegistrations() {
    // Each registration under its object type, in list order: the registrations with their
    // types and a count per type, then each type's run, then the registrations in their places.
    std::vector<std::pair<GuardType*, const PropertyRegistration*>> owned;
    owned.reserve(properties.Count());
    TypeRuns runs(createdTypes.size());
    // Registrations of one file come together and mostly share their object type.
    GuardType* lastType = nullptr;
    TypeRuns::Run* lastRun = nullptr;
    const auto runOf = [&](GuardType* type) -> TypeRuns::Run& {
        if (type != lastType) {
            lastType = type;
            lastRun = &runs.Of(type);
        }
        return *lastRun;
    };
    properties.ForEach([&](const PropertyRegistration& registration) {
        GuardType* object = LinkLookup(registration.objectTypeName);
        if (object == nullptr) return;
        owned.emplace_back(object, &registration);
        ++runOf(object).count;
    });
    std::uint32_t start = 0;
    runs.ForEach([&](GuardType*, TypeRuns::Run& run) {
        run.next = start;
        start += run.count;
    });
    pendingProperties.resize(owned.size());
    for (const auto& [type, registration] : owned)
        pendingProperties[runOf(type).next++] = registration;
    runs.ForEach([&](GuardType* type, const TypeRuns::Run& run) {
        type->SetPendingProperties(*this,
                                   std::span<const PropertyRegistration* const>(
                                       pendingProperties.data() + run.next - run.count, run.count));
    });
}

void TypeRegistry::LogBlacklistedProperties(InspectorBlacklistLog& log) {
    // The properties that a link of every type would link, in list order.
    properties.ForEach([&](const PropertyRegistration& registration) {
        if (LinkLookup(registration.resultTypeName) == nullptr ||
            LinkLookup(registration.indexTypeName) == nullptr ||
            LinkLookup(registration.objectTypeName) == nullptr || !IsBlacklisted(registration))
            return;
        const ConstData indexName = Name(registration.indexTypeName);
        const ConstData objectName = Name(registration.objectTypeName);
        log.LogBlacklistedInspector(ConstData(
            MakeInspectorBlacklistName(Name(registration.singular), indexName, objectName)));
        log.LogBlacklistedInspector(ConstData(
            MakeInspectorBlacklistName(Name(registration.plural), indexName, objectName)));
    });
}

bool TypeRegistry::IsBlacklisted(const PropertyRegistration& registration) const {
    const ConstData indexName = Name(registration.indexTypeName);
    const ConstData objectName = Name(registration.objectTypeName);
    return blacklist.IsBlacklisted(Name(registration.singular), indexName, objectName) ||
           blacklist.IsBlacklisted(Name(registration.plural), indexName, objectName);
}

void TypeRegistry::LinkPropertiesOf(const GuardType& type) {
    const std::lock_guard lock(propertyLinking);
    if (type.PropertiesLinked()) return;
    // Every type that has pending properties is one this registry made for the current link.
    GuardType& object = const_cast<GuardType&>(type);
    std::vector<PropertyAssociation>& linked = associations.emplace_back();
    linked.reserve(2 * type.PendingProperties().size());
    // The later of two registrations of one key comes first, and so is the one found, as for
    // unary operators.
    const auto pending = type.PendingProperties();
    for (auto at = pending.rbegin(); at != pending.rend(); ++at) {
        const PropertyRegistration* registration = *at;
        GuardType* result = LinkLookup(registration->resultTypeName);
        GuardType* index = LinkLookup(registration->indexTypeName);
        if (result == nullptr || index == nullptr) continue;
        PropertyAccessor& accessor = propertyAccessors.emplace_back(registration->accessor);
        accessor.resultType = result;
        accessor.indexType = index;
        accessor.objectType = &object;
        const bool blacklisted = IsBlacklisted(*registration);
        linked.push_back(
            {Name(registration->singular), index, &object, &accessor, false, blacklisted});
        linked.push_back(
            {Name(registration->plural), index, &object, &accessor, true, blacklisted});
    }
    SortAssociations(linked);
    object.SetProperties(linked);
}

void TypeRegistry::LinkCasts(InspectorBlacklistLog* log) {
    std::vector<std::pair<GuardType*, CastEntry>> found;
    casts.ForEach([&](const CastRegistration& registration) {
        GuardType* result = LinkLookup(registration.resultTypeName);
        GuardType* source = LinkLookup(registration.sourceTypeName);
        if (result == nullptr || source == nullptr) return;
        UnaryAccessor& accessor = castAccessors.emplace_back(registration.accessor);
        accessor.resultType = result;
        accessor.operandType = source;
        const ConstData castName = Name(registration.castName);
        const ConstData sourceName = Name(registration.sourceTypeName);
        const bool blacklisted = blacklist.IsBlacklisted(sourceName, castName);
        if (blacklisted && log != nullptr)
            log->LogBlacklistedInspector(
                ConstData(MakeInspectorBlacklistName(sourceName, castName)));
        found.emplace_back(source, CastEntry{castName, CastDefinition{&accessor, blacklisted}});
    });
    // The later of two casts of one name on one type comes first, and so is the one found, as
    // for properties and unary operators.
    std::reverse(found.begin(), found.end());
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return TypeOrder(a.first, b.first);
        return a.second.name < b.second.name;
    });
    castEntries.reserve(found.size());
    for (const auto& [source, entry] : found)
        castEntries.push_back(entry);
    // castEntries[i] belongs to found[i].first.
    ForEachRun(
        found.size(),
        [&](std::size_t a, std::size_t b) { return found[a].first == found[b].first; },
        [&](std::size_t first, std::size_t last) {
            found[first].first->SetCasts(
                std::span<const CastEntry>(castEntries.data() + first, last - first));
        });
}

void TypeRegistry::LinkUnaryOperators() {
    unaryOperators.ForEach([this](const UnaryOperatorRegistration& registration) {
        GuardType* operand = LinkLookup(registration.operandTypeName);
        GuardType* result = LinkLookup(registration.resultTypeName);
        if (operand == nullptr || result == nullptr) return;
        UnaryAccessor& accessor = unaryAccessors.emplace_back(registration.accessor);
        accessor.resultType = result;
        accessor.operandType = operand;
        // A later registration for the same operand type and id replaces an earlier one.
        operand->SetUnaryOperator(registration.id, &accessor);
    });
}

void TypeRegistry::LinkBinaryOperators() {
    binaryOperators.ForEach([this](const BinaryOperatorRegistration& registration) {
        GuardType* result = LinkLookup(registration.resultTypeName);
        GuardType* left = LinkLookup(registration.leftTypeName);
        GuardType* right = LinkLookup(registration.rightTypeName);
        if (result == nullptr || left == nullptr || right == nullptr) return;
        if (registration.id >= BinaryOperatorID::count) return;
        BinaryAccessor& accessor = binaryAccessors.emplace_back(registration.accessor);
        accessor.resultType = result;
        accessor.leftType = left;
        accessor.rightType = right;
        accessor.id = registration.id;
        binaryTable.push_back(&accessor);
    });
    std::sort(binaryTable.begin(), binaryTable.end(),
              [](const BinaryAccessor* a, const BinaryAccessor* b) {
                  if (a->leftType != b->leftType) return TypeOrder(a->leftType, b->leftType);
                  if (a->id != b->id) return a->id < b->id;
                  return TypeOrder(a->rightType, b->rightType);
              });
    ForEachRun(
        binaryTable.size(),
        [this](std::size_t a, std::size_t b) {
            return binaryTable[a]->leftType == binaryTable[b]->leftType &&
                   binaryTable[a]->id == binaryTable[b]->id;
        },
        [this](std::size_t first, std::size_t last) {
            const BinaryAccessor& head = *binaryTable[first];
            const_cast<GuardType*>(head.leftType)
                ->SetBinaryOperators(head.id, std::span<const BinaryAccessor* const>(
                                                  binaryTable.data() + first, last - first));
        });
}

void TypeRegistry::LinkTupleFunctions() {
    auto cache = tuples.Acquire();
    // In creation order: a tuple's members and rest were created before it.
    for (std::size_t i = 0; i < cache->definitions.Count(); ++i)
        cache->definitions[i].LinkToNewFunctions();
}

GuardType* TypeRegistry::TableLookup(ConstData name) const {
    // Names that order apart have prefixes that order the same way or are equal, so the names
    // that share the key's prefix form one run of the sorted table.
    const std::uint64_t prefix = OrderPrefix(name);
    const auto first = std::lower_bound(typePrefixes.begin(), typePrefixes.end(), prefix);
    for (auto at = first; at != typePrefixes.end() && *at == prefix; ++at) {
        const auto& entry = typeTable[static_cast<std::size_t>(at - typePrefixes.begin())];
        if (entry.first == name) return entry.second;
    }
    return nullptr;
}

GuardType* TypeRegistry::LinkLookup(const char* name) {
    // A name looked up again gives what it gave the first time: the type table is complete, and
    // the tuple and tagged types that a structured name made are found in their caches.
    constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15; // spreads nearby pointers
    const std::uint64_t hash = std::uint64_t{reinterpret_cast<std::uintptr_t>(name)} * multiplier;
    LinkLookupEntry& entry = linkLookups[hash >> (64 - linkLookupBits)];
    if (!entry.used || entry.name != name) entry = {name, UncachedLinkLookup(name), true};
    return entry.type;
}

GuardType* TypeRegistry::UncachedLinkLookup(const char* name) {
    try {
        return MutableLookup(Name(name));
    } catch (const MismatchedParentheses&) {
    } catch (const BadStructuredTypeName&) {
    } catch (const BadTypeList&) {
    }
    return nullptr;
}

GuardType* TypeRegistry::MutableLookup(ConstData name) {
    return Lookup(name, 0);
}

GuardType* TypeRegistry::LookupStructuredType(ConstData name) {
    return LookupStructured(name, 0);
}

GuardType* TypeRegistry::Lookup(ConstData name, std::uint32_t depth) {
    if (IsStructuredTypeName(name)) return LookupStructured(name, depth);
    return TableLookup(name);
}

GuardType* TypeRegistry::LookupStructured(ConstData name, std::uint32_t depth) {
    const StructuredTypeNameInfo info(name);
    if (worldType == nullptr || depth >= maximumTypeNameDepth) return nullptr;
    const ConstData list = info.MemberList();
    if (list.IsEmpty()) return nullptr;
    // From the last member to the first, each member paired with the tuple of those behind it.
    const MemberTypeIterator first = TypeListBegin(list);
    MemberTypeIterator member(list, ConstData(list.End(), list.End()));
    GuardType* type = worldType;
    do {
        --member;
        if (member.Member().IsEmpty() || member.AtListStart()) return nullptr;
        GuardType* memberType = Lookup(member.Member(), depth + 1);
        if (memberType == nullptr) return nullptr;
        type = MutableTupleType(*memberType, *type);
    } while (!(member == first));
    if (info.Tag().IsEmpty()) return type;
    return MutableTaggedType(*type, info.Tag());
}

GuardType* TypeRegistry::MutableTupleType(const GuardType& first, const GuardType& rest) {
    auto cache = tuples.Acquire();
    const std::pair<const GuardType*, const GuardType*> key(&first, &rest);
    if (auto found = cache->types.find(key); found != cache->types.end()) return found->second;
    TupleDefinition& definition = cache->definitions.Emplace(first, rest, stringType, booleanType);
    // While linking, the members' casts and operators are not in place yet: the link sets up
    // the tuple's functions when it is done.
    if (!linking) definition.LinkToNewFunctions();
    cache->types.emplace(key, &definition.Type());
    return &definition.Type();
}

GuardType* TypeRegistry::MutableTaggedType(const GuardType& type, ConstData tag) {
    auto cache = tagged.Acquire();
    std::pair<const GuardType*, std::string> key(&type, MakeString(tag));
    if (auto found = cache->types.find(key); found != cache->types.end()) return found->second;
    TaggedTypeDefinition& definition = cache->definitions.Emplace(type, tag);
    cache->types.emplace(std::move(key), &definition.Type());
    return &definition.Type();
}

const GuardType* TypeRegistry::TaggedType(const GuardType& type, ConstData tag) {
    if (tag.IsEmpty()) return &type;
    return MutableTaggedType(type, tag);
}

GuardType* TypeRegistry::MutableStructureType(const GuardType& first, const GuardType& rest,
                                              ConstData tag) {
    GuardType* tuple = MutableTupleType(first, rest);
    if (tag.IsEmpty()) return tuple;
    return MutableTaggedType(*tuple, tag);
}

std::set<std::string> TypeRegistry::RegisteredTypes() const {
    std::set<std::string> names;
    for (const auto& [name, type] : typeTable)
        names.insert(MakeString(name));
    return names;
}
