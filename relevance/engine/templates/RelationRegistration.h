// The registration objects of relations: binary operators whose result is the relevance
// "boolean" (one byte, 1 for true and 0 for false). The typed function takes the two operands
// and returns anything that converts to bool (a plain bool, or the boolean value type). "=", "<"
// and "<=" default to the value types' own operators:
//
//   RelationLess<integer, integer> less(DependsOnlyOnParameters);
//   RelationContains<bit_set, bit_set> contains(DependsOnlyOnParameters, &BitSetContains);
#pragma once

#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <cstdint>

// The name under which the engine registers and recognises truth values.
inline constexpr const char* booleanTypeName = "boolean";

template <BinaryOperatorID::Value id, class L, class R>
class Relation {
public:
    template <class B>
    using Function = B (*)(const L&, const R&);

    template <class B>
    Relation(FingerprintFunction fingerprint, Function<B> function)
        : function(reinterpret_cast<ErasedFunction>(function)) {
        Register_Binary_Operator(&block, BinaryOperatorRegistrationBlock::size, id,
                                 inspectorTypeNameOf<L>, inspectorTypeNameOf<R>, booleanTypeName,
                                 &Thunk<B>, this, fingerprint);
    }
    ~Relation() { Unregister_Binary_Operator(&block); }
    Relation(const Relation&) = delete;
    Relation& operator=(const Relation&) = delete;

    // Stores the truth of the relation between the operands in `result` as one byte; nothing
    // when there is no storage.
    template <class B>
    static void Thunk(void* result, const void* left, const void* right, const void* userData) {
        if (result == nullptr) return;
        const Relation& self = *static_cast<const Relation*>(userData);
        const auto typed = reinterpret_cast<Function<B>>(self.function);
        const bool truth = static_cast<bool>(typed(ValueAt<L>(left), ValueAt<R>(right)));
        ::new (result) std::uint8_t(truth ? 1 : 0);
    }

private:
    using ErasedFunction = void (*)();

    BinaryOperatorRegistrationBlock block;
    ErasedFunction function;
};

template <class L, class R>
class RelationEqual : public Relation<BinaryOperatorID::equal, L, R> {
public:
    using Relation<BinaryOperatorID::equal, L, R>::Relation;
    explicit RelationEqual(FingerprintFunction fingerprint)
        : Relation<BinaryOperatorID::equal, L, R>(fingerprint, &Equal) {}
    static bool Equal(const L& left, const R& right) { return static_cast<bool>(left == right); }
};

template <class L, class R>
class RelationLess : public Relation<BinaryOperatorID::lessThan, L, R> {
public:
    using Relation<BinaryOperatorID::lessThan, L, R>::Relation;
    explicit RelationLess(FingerprintFunction fingerprint)
        : Relation<BinaryOperatorID::lessThan, L, R>(fingerprint, &Less) {}
    static bool Less(const L& left, const R& right) { return static_cast<bool>(left < right); }
};

template <class L, class R>
class RelationLessOrEqual : public Relation<BinaryOperatorID::lessThanOrEqual, L, R> {
public:
    using Relation<BinaryOperatorID::lessThanOrEqual, L, R>::Relation;
    explicit RelationLessOrEqual(FingerprintFunction fingerprint)
        : Relation<BinaryOperatorID::lessThanOrEqual, L, R>(fingerprint, &LessOrEqual) {}
    static bool LessOrEqual(const L& left, const R& right) {
        return static_cast<bool>(left <= right);
    }
};

template <class L, class R>
using RelationStartsWith = Relation<BinaryOperatorID::startsWith, L, R>;
template <class L, class R>
using RelationEndsWith = Relation<BinaryOperatorID::endsWith, L, R>;
template <class L, class R>
using RelationContains = Relation<BinaryOperatorID::contains, L, R>;
