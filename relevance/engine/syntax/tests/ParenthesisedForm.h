// Test support: a GuardRPNSemantics that writes what the parser built as a fully parenthesised
// text, so that a test states the shape of a parse in one string. It keeps a stack of texts (the
// values) and a stack of pushed binary operators, as the automaton keeps its nodes:
//
//   plain property         name              indexed property     name[i]
//   computed property      the term itself   global property      the property itself
//   scoped property        (p of r)          filter               (p whose c)
//   cast                   (x as t)          exists / exists no   (exists x) / (exists no x)
//   binary operator        (a <op> b)        not / unary minus    (not x) / (- x)
//   bar, minus, and, or    (a | b) (a - b) (a and b) (a or b)
//   pair, longer tuple     (a, b) (a, (b, c))
//   collection             (a; b)            if                   (if a then b else c)
//
// A binary operator prints as its symbol, with "!" in front when negated and "~" behind when
// reversed: "a > b" is (a <~ b), "a is not greater than b" is (a !<~ b). Strings print quoted,
// integers in decimal, "it" as it. An action that finds too few operands counts a fault (a
// broken grammar); tests and the fuzz target check that there is none. Values left over when
// FinishExpression runs are counted apart: a premature end (before a parse failure) leaves
// some, a whole expression none.
#pragma once

#include "relevance/engine/syntax/GuardRPNSemantics.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ParenthesisedForm : public GuardRPNSemantics {
public:
    // The text of the whole expression once FinishExpression has run, else "".
    std::string result;
    // Every action, by name, in the order the parser called them.
    std::vector<std::string> actions;
    // Actions that found too few operands.
    int faults = 0;
    // Values and operators not taken by the expression FinishExpression received.
    std::size_t leftovers = 0;

    void Reset() override {
        values.clear();
        operators.clear();
        actions.clear();
        result.clear();
        faults = 0;
        leftovers = 0;
    }

    void PushInteger(std::uint64_t value) override { values.push_back(std::to_string(value)); }
    void PushString(ConstData bytes) override { values.push_back('"' + MakeString(bytes) + '"'); }
    void PushPhrase(ConstData phrase) override { values.push_back(MakeString(phrase)); }
    void PushBinaryOperator(ExtendedBinaryOperator op) override {
        operators.push_back(std::string(op.negated ? "!" : "") + op.id.Symbol() +
                            (op.reversed ? "~" : ""));
    }
    void PushIt() override { values.push_back("it"); }

    void IndexedProperty() override {
        Log("IndexedProperty");
        const std::string index = Pop();
        Push(Pop() + "[" + index + "]");
    }
    void ComputedProperty() override { Log("ComputedProperty"); }
    void PlainProperty() override { Log("PlainProperty"); }
    void Filter() override { Binary("Filter", " whose "); }
    void ScopedProperty() override { Binary("ScopedProperty", " of "); }
    void GlobalProperty() override { Log("GlobalProperty"); }
    void CheckExistence() override { Unary("CheckExistence", "exists "); }
    void CheckNonexistence() override { Unary("CheckNonexistence", "exists no "); }
    void Cast() override { Binary("Cast", " as "); }
    void ExecuteBinaryOperator() override {
        std::string op = "?";
        if (operators.empty()) {
            ++faults;
        } else {
            op = operators.back();
            operators.pop_back();
        }
        Binary("ExecuteBinaryOperator", " " + op + " ");
    }
    void UnaryNot() override { Unary("UnaryNot", "not "); }
    void UnaryMinus() override { Unary("UnaryMinus", "- "); }
    void BinaryBar() override { Binary("BinaryBar", " | "); }
    void BinaryMinus() override { Binary("BinaryMinus", " - "); }
    void BinaryAnd() override { Binary("BinaryAnd", " and "); }
    void BinaryOr() override { Binary("BinaryOr", " or "); }
    void MakePair() override { Binary("MakePair", ", "); }
    void ExtendTuple() override { Binary("ExtendTuple", ", "); }
    void Collect() override { Binary("Collect", "; "); }
    void Choose() override {
        Log("Choose");
        const std::string otherwise = Pop();
        const std::string then = Pop();
        Push("(if " + Pop() + " then " + then + " else " + otherwise + ")");
    }
    void FinishExpression() override {
        Log("FinishExpression");
        result = Pop();
        leftovers = values.size() + operators.size();
    }

private:
    void Log(const char* action) { actions.push_back(action); }
    void Push(std::string value) { values.push_back(std::move(value)); }
    std::string Pop() {
        if (values.empty()) {
            ++faults;
            return "?";
        }
        std::string value = std::move(values.back());
        values.pop_back();
        return value;
    }
    void Unary(const char* action, const std::string& prefix) {
        Log(action);
        Push("(" + prefix + Pop() + ")");
    }
    void Binary(const char* action, const std::string& infix) {
        Log(action);
        const std::string right = Pop();
        Push("(" + Pop() + infix + right + ")");
    }

    std::vector<std::string> values;
    std::vector<std::string> operators;
};
