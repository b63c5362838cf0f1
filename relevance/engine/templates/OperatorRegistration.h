// The registration objects of operators: Operator2 registers a binary operator with a given id
// over left type L and right type R with result type Res, made by an ordinary function of the two
// operands; Operator1 the unary minus. The named forms fix the id:
//
//   OperatorPlus<integer, integer, integer> plus(DependsOnlyOnParameters, &AddIntegers);
#pragma once

#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <new>

template <BinaryOperatorID::Value id, class L, class R, class Res>
class Operator2 {
public:
    using Function = Res (*)(const L&, const R&);

    Operator2(FingerprintFunction fingerprint, Function function) : function(function) {
        Register_Binary_Operator(&block, BinaryOperatorRegistrationBlock::size, id,
                                 inspectorTypeNameOf<L>, inspectorTypeNameOf<R>,
                                 inspectorTypeNameOf<Res>, &Thunk, this, fingerprint);
    }
    ~Operator2() { Unregister_Binary_Operator(&block); }
    Operator2(const Operator2&) = delete;
    Operator2& operator=(const Operator2&) = delete;

    // Constructs the result of the operands in `result`; nothing when there is no storage.
    static void Thunk(void* result, const void* left, const void* right, const void* userData) {
        if (result == nullptr) return;
        const Operator2& self = *static_cast<const Operator2*>(userData);
        ::new (result) Res(self.function(ValueAt<L>(left), ValueAt<R>(right)));
    }

private:
    BinaryOperatorRegistrationBlock block;
    Function function;
};

template <class L, class R, class Res>
using OperatorPlus = Operator2<BinaryOperatorID::plus, L, R, Res>;
template <class L, class R, class Res>
using BinaryOperatorMinus = Operator2<BinaryOperatorID::minus, L, R, Res>;
template <class L, class R, class Res>
using OperatorTimes = Operator2<BinaryOperatorID::times, L, R, Res>;
template <class L, class R, class Res>
using OperatorDivide = Operator2<BinaryOperatorID::divide, L, R, Res>;
template <class L, class R, class Res>
using OperatorModulo = Operator2<BinaryOperatorID::mod, L, R, Res>;
template <class L, class R, class Res>
using OperatorConcatenate = Operator2<BinaryOperatorID::concatenate, L, R, Res>;

template <class T, class Res>
class Operator1 {
public:
    using Function = Res (*)(const T&);

    Operator1(FingerprintFunction fingerprint, Function function) : function(function) {
        Register_Unary_Operator(&block, UnaryOperatorRegistrationBlock::size,
                                UnaryOperatorID::minus, inspectorTypeNameOf<T>,
                                inspectorTypeNameOf<Res>, &Thunk, this, fingerprint);
    }
    ~Operator1() { Unregister_Unary_Operator(&block); }
    Operator1(const Operator1&) = delete;
    Operator1& operator=(const Operator1&) = delete;

    // Constructs the result of the operand in `result`; nothing when there is no storage.
    static void Thunk(void* result, const void* operand, const void* userData) {
        if (result == nullptr) return;
        const Operator1& self = *static_cast<const Operator1*>(userData);
        ::new (result) Res(self.function(ValueAt<T>(operand)));
    }

private:
    UnaryOperatorRegistrationBlock block;
    Function function;
};

template <class T, class Res>
using UnaryOperatorMinus = Operator1<T, Res>;
