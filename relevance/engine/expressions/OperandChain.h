// Operand chains. "1 + 2 + 3" is ((1 + 2) + 3): a chain of operator nodes linked through their
// first operands; "- - x" and "not not x" are runs of unary nodes linked through their operands,
// and "a and b and c" is a chain of logical nodes. Text may hold chains of any length, so the
// walks that follow a chain loop over its nodes instead of recursing once per node: a long chain
// costs neither call stack nor heap, and its links add nothing to the nesting that the engine
// limits (Expression::Nesting). A walk goes down a chain through the nodes' first operands and
// back up through the chain parent that each node below the top knows.
//
// OperandChain<Node> holds those loops. A node class makes it a friend and gives it:
//   Node* Link(bool byPartsOnly) const  the first operand as a Node when the chain goes on
//                                       through it (byPartsOnly: only a node that is
//                                       fingerprinted by parts, so that a recording or a replay
//                                       goes on the same way); null where the chain ends
//   Node* ChainParent() const           the node whose first operand this node is, if any
//   Expression& Linked() const          the first operand, whatever it is
//   void BindOver(referent, arena)      the rest of Bind once the first operand is bound
//   bool OwnDependencyKnown() const     DependencyOnItKnown apart from the first operand
//   void AddOwnDependency(fp) const     what AddDependencyOnIt adds before the first operand
//   void AddLaterDependency(fp) const   what it adds after it
//   bool OwnStateIsValid() const        StateIsValid apart from the first operand's own state
//   void FingerprintOwn(fp)             what Fingerprint adds before the first operand
//   Error FingerprintLater(fp, path)    what it adds after it
// Nodes that keep their operands open while their value is current (operators) also give:
//   void Open(recording)                GetFirst's start: drop the value, fingerprint the
//                                       accessor when recording
//   Error Finish(recording)             GetFirst's end, the first operand holding its value
//   Error StopOwn(recording)            Stop apart from the first operand
#pragma once

#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/expressions/OperandSteps.h"
#include "relevance/engine/expressions/TentativeValue.h"

class EvaluationPathReader;
class Fingerprinter;
class StackAllocatorBase;

template <class Node>
struct OperandChain {
    using Error = Expression::Error;

    // The last node of the chain from `top` down through the links that the walk follows.
    template <class N>
    static N& Bottom(N& top, bool byPartsOnly) {
        N* node = &top;
        while (N* next = node->Link(byPartsOnly))
            node = next;
        return *node;
    }

    // Calls `step` on each node from `top` down to `bottom`.
    template <class N, class Step>
    static void EachDown(N& top, N& bottom, Step step) {
        for (N* node = &top;; node = node->Link(false)) {
            step(*node);
            if (node == &bottom) return;
        }
    }

    // Binds the chain's first operand, then each node from the bottom up.
    static void Bind(Node& top, const Expression* referentForIt, StackAllocatorBase& arena) {
        Node& bottom = Bottom(top, false);
        bottom.Linked().Bind(referentForIt, arena);
        for (Node* node = &bottom;; node = node->ChainParent()) {
            node->BindOver(referentForIt, arena);
            if (node == &top) return;
        }
    }

    static bool DependencyOnItKnown(const Node& top) {
        for (const Node* node = &top;;) {
            if (!node->OwnDependencyKnown()) return false;
            const Node* next = node->Link(false);
            if (next == nullptr) return node->Linked().DependencyOnItKnown();
            node = next;
        }
    }

    static void AddDependencyOnIt(const Node& top, Fingerprinter& fingerprint) {
        const Node& bottom = Bottom(top, false);
        EachDown(top, bottom, [&](const Node& node) { node.AddOwnDependency(fingerprint); });
        bottom.Linked().AddDependencyOnIt(fingerprint);
        for (const Node* node = &bottom;; node = node->ChainParent()) {
            node->AddLaterDependency(fingerprint);
            if (node == &top) return;
        }
    }

    static bool StateIsValid(const Node& top) {
        for (const Node* node = &top;;) {
            if (!node->OwnStateIsValid()) return false;
            const Node* next = node->Link(false);
            if (next == nullptr) return node->Linked().StateIsValid();
            node = next;
        }
    }

    // Replays a chain of nodes fingerprinted by parts.
    static Error Fingerprint(Node& top, Fingerprinter& fingerprint, EvaluationPathReader& path) {
        Node& bottom = Bottom(top, true);
        EachDown(top, bottom, [&](Node& node) { node.FingerprintOwn(fingerprint); });
        Error error = bottom.Linked().Fingerprint(fingerprint, path);
        for (Node* node = &bottom; error == Expression::noError; node = node->ChainParent()) {
            error = node->FingerprintLater(fingerprint, path);
            if (node == &top) break;
        }
        return error;
    }

    // GetFirst of a chain of nodes that keep their operands open: the first operand's value,
    // then each node from the bottom up over the value of the node below it. A node below the
    // top that gives no value is error 1 for the node above it (the singular rule).
    static Error GetFirst(Node& top, const FingerprintRecording& recording) {
        Node& bottom = Bottom(top, recording.Active());
        EachDown(top, bottom, [&](Node& node) { node.Open(recording); });
        TentativeValue firstValue(bottom.Linked());
        const Error error = firstValue.GetFirst(recording);
        if (error != Expression::noError) return error;
        firstValue.Release();
        for (Node* node = &bottom;; node = node->ChainParent()) {
            const Error nodeError = node->Finish(recording);
            if (nodeError != Expression::noError || node == &top) return nodeError;
            if (!node->HasValue()) return Expression::argumentDoesNotExist;
        }
    }

    // Stop of a chain of nodes that keep their operands open, from the top down while the
    // operand below holds a value. The first error in that order is the result. When a step
    // throws, the operand below is still stopped (plainly, discarding what that throws) and
    // the exception goes on.
    static Error Stop(Node& top, const FingerprintRecording& recording) {
        Error result = Expression::noError;
        for (Node* node = &top;;) {
            Expression& first = node->Linked();
            TentativeValue guard(first);
            const Error error = node->StopOwn(recording);
            guard.Release();
            if (result == Expression::noError) result = error;
            if (!first.HasValue()) return result;
            node = node->Link(recording.Active());
            if (node == nullptr) {
                const Error firstError = StopHeldOperand(first, recording);
                return result != Expression::noError ? result : firstError;
            }
        }
    }
};
