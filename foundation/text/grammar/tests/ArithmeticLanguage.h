// Test support: a small arithmetic language whose grammar alone fixes precedence and
// associativity, a semantics object that writes the reverse-Polish order of the actions and
// computes the value, and a front end that feeds space-separated tokens to the parser.
//
//   sentence   := expression
//   expression := sum
//   sum        := sum "+" product | sum "-" product | product      (left-associative)
//   product    := product "*" unary | product "/" unary | unary    (left-associative)
//   unary      := "-" unary | power
//   power      := primary "^" power | primary                      (right-associative)
//   primary    := number | "(" expression ")"
#pragma once

#include "foundation/text/grammar/Parser.h"
#include "foundation/text/grammar/ProductionOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

struct Arithmetic {
    enum PartOfSpeech : int {
        number,
        plus,
        minus,
        times,
        divide,
        power,
        open,
        close,
        primary,
        powerTerm,
        unaryTerm,
        productTerm,
        finishedProduct,
        sumTerm,
        finishedSum,
        expression,
        sentence,
    };
    static constexpr PartOfSpeech sentenceSymbol = sentence;
};

class ArithmeticRPN {
public:
    virtual ~ArithmeticRPN() = default;
    virtual void Reset() = 0;
    virtual void PushNumber(double value) = 0;
    virtual void Add() = 0;
    virtual void Subtract() = 0;
    virtual void Multiply() = 0;
    virtual void Divide() = 0;
    virtual void Power() = 0;
    virtual void Negate() = 0;
    virtual void Finish() = 0;
};

// The postfix text of what the parser did ("1 2 3 * + =") and the values it computed.
class Calculator : public ArithmeticRPN {
public:
    void Reset() override {
        postfix.clear();
        values.clear();
    }
    void PushNumber(double value) override {
        Write(std::to_string(static_cast<long long>(value)));
        values.push_back(value);
    }
    void Add() override {
        Binary("+", [](double a, double b) { return a + b; });
    }
    void Subtract() override {
        Binary("-", [](double a, double b) { return a - b; });
    }
    void Multiply() override {
        Binary("*", [](double a, double b) { return a * b; });
    }
    void Divide() override {
        Binary("/", [](double a, double b) { return a / b; });
    }
    void Power() override {
        Binary("^", [](double a, double b) { return std::pow(a, b); });
    }
    void Negate() override {
        Write("neg");
        values.push_back(-Pop());
    }
    void Finish() override { Write("="); }

    std::string postfix;
    std::vector<double> values;

private:
    void Write(const std::string& item) { postfix += (postfix.empty() ? "" : " ") + item; }
    // Operands are there whenever the grammar is sound; a missing one fails the test.
    double Pop() {
        if (values.empty()) {
            ADD_FAILURE() << "an action found no operand after: " << postfix;
            return std::numeric_limits<double>::quiet_NaN();
        }
        const double value = values.back();
        values.pop_back();
        return value;
    }
    template <class Operation>
    void Binary(const char* name, Operation operation) {
        Write(name);
        const double right = Pop();
        const double left = Pop();
        values.push_back(operation(left, right));
    }
};

const Grammar<Arithmetic, ArithmeticRPN>& ArithmeticGrammar();

// Feeds the space-separated tokens of `text` ("( 1 + 2 ) * 3"), then ends the input. Throws
// ParsingFailure where the parser does; `step` tells how far it got: the index of the token
// being appended or shifted, or the number of tokens while flushing.
void ParseArithmetic(Parser<Arithmetic, ArithmeticRPN>& parser, Calculator& calculator,
                     const std::string& text, std::size_t& step);
