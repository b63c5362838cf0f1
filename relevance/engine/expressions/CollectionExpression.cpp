// Collections: the left side's values, then the right side's, each side read with the singular
// rule of its own plurality. A chain of collections is walked in a loop over its nodes
// (OperandChain.h): a value passes up the chain from the node whose side gave it.
#include "relevance/engine/expressions/CollectionExpression.h"

#include "relevance/engine/expressions/OperandChain.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"

namespace {

// The separating constant added before the right side (";").
constexpr unsigned char rightSideSeparator = 59;

using Chain = OperandChain<CollectionExpression>;

} // namespace

// The next node down that a walk may step into, or null at the chain's end. A recording walk also
// stops above a left collection that is not `byParts`, which is then read as an ordinary operand.
CollectionExpression* CollectionExpression::Link(bool byPartsOnly) const {
    if (leftChain == nullptr || (byPartsOnly && !leftChain->byParts)) return nullptr;
    return leftChain;
}

// Starts at the deepest node, whose left side holds the chain's first values, and lets PassUp
// carry the result to this node. Clearing every node first means an error leaves no old value
// above the failing side.
Expression::Error CollectionExpression::First(const FingerprintRecording& recording) {
    CollectionExpression& bottom = Chain::Bottom(*this, recording.Active());
    Chain::EachDown(*this, bottom, [](CollectionExpression& node) { node.ClearValue(); });
    TentativeValue leftValue(*bottom.left);
    const Error error = leftValue.GetFirst(recording);
    if (error != noError) return error;
    leftValue.Release();
    return PassUp(bottom, recording);
}

// In "a ; b ; c" with a empty and b giving 5, the lower node starts b and takes 5; the upper one
// then finds a value on its left and does not start c. With b empty too, it starts c. `from` must
// be this node or one below it in the chain, or the loop would miss its end.
Expression::Error CollectionExpression::PassUp(CollectionExpression& from,
                                               const FingerprintRecording& recording) {
    for (CollectionExpression* node = &from;; node = node->chainParent) {
        if (node->left->HasValue()) {
            node->PassValue(node->left->Value());
        } else {
            const Error error = node->RightFirst(recording);
            if (error != noError) return error;
        }
        if (node == this) return noError;
    }
}

Expression::Error CollectionExpression::RightFirst(const FingerprintRecording& recording) {
    // Added before the right side is read, even if that side turns out empty. FingerprintLater
    // adds the same constant at the same point; the two must stay alike for a recomputed
    // fingerprint to match.
    if (recording.Active()) recording.fingerprinter->AccumulateConstant(rightSideSeparator);
    TentativeValue rightValue(*right);
    const Error error = rightValue.GetFirst(recording);
    // An empty right side is no error: the node stays without a value, which sends its parent on
    // to the next side.
    if (error != noError || !rightValue.HasValue()) return error;
    rightValue.Release();
    PassValue(rightValue.Value());
    return noError;
}

Expression::Error CollectionExpression::Next(const FingerprintRecording& recording) {
    // Down the chain while the current value comes from the collection below.
    CollectionExpression* node = this;
    for (;;) {
        node->ClearValue();
        if (!node->left->HasValue()) break;
        CollectionExpression* below = node->Link(recording.Active());
        if (below == nullptr) break;
        node = below;
    }
    Expression& side = HeldSide(*node->left, *node->right);
    // Neither side is open, so there is nothing to advance; the answer is no error and no value.
    if (!side.HasValue()) return noError;
    TentativeValue value(side);
    const Error error = value.GetNext(recording);
    if (error != noError) return error;
    value.Release();
    // A used-up left side hands over to the right one at once. A used-up right side leaves the
    // node empty: in "a ; b ; c", when b ends, PassUp finds the upper node's left side empty and
    // starts c.
    if (value.HasValue()) {
        node->PassValue(value.Value());
    } else if (&side == node->left) {
        const Error rightError = node->RightFirst(recording);
        if (rightError != noError) return rightError;
    }
    // The nodes above were cleared on the way down, so each must take the new value or start its
    // right side.
    return node == this ? noError : PassUp(*node->chainParent, recording);
}

// Nodes above the bottom only pass values on, so they are cleared, and the one operand at the end
// of the held path is stopped.
Expression::Error CollectionExpression::StopSides(const FingerprintRecording& recording) {
    for (CollectionExpression* node = this;;) {
        node->ClearValue();
        Expression& side = HeldSide(*node->left, *node->right);
        CollectionExpression* below =
            &side == node->left && side.HasValue() ? node->Link(recording.Active()) : nullptr;
        if (below == nullptr) return StopHeldOperand(side, recording);
        node = below;
    }
}

Expression::Error CollectionExpression::GetFirst() {
    return First(FingerprintRecording{});
}

Expression::Error CollectionExpression::GetNext() {
    return Next(FingerprintRecording{});
}

Expression::Error CollectionExpression::Stop() {
    return StopSides(FingerprintRecording{});
}

Expression::Error CollectionExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                                EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    return First(FingerprintRecording{&fingerprint, &path});
}

Expression::Error CollectionExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                               EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetNextWithFingerprint(fingerprint, path);
    return Next(FingerprintRecording{&fingerprint, &path});
}

Expression::Error CollectionExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                            EvaluationPathWriter& path) {
    if (!byParts) return Stop();
    return StopSides(FingerprintRecording{&fingerprint, &path});
}

bool CollectionExpression::DependencyOnItKnown() const {
    return Chain::DependencyOnItKnown(*this);
}

void CollectionExpression::AddLaterDependency(Fingerprinter& fingerprint) const {
    right->AddDependencyOnIt(fingerprint);
}

void CollectionExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    Chain::AddDependencyOnIt(*this, fingerprint);
}

bool CollectionExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

Expression::Error CollectionExpression::FingerprintLater(Fingerprinter& fingerprint,
                                                         EvaluationPathReader& path) {
    fingerprint.AccumulateConstant(rightSideSeparator);
    return right->Fingerprint(fingerprint, path);
}

Expression::Error CollectionExpression::Fingerprint(Fingerprinter& fingerprint,
                                                    EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    return Chain::Fingerprint(*this, fingerprint, path);
}

// The left side must be bound already, because its type and fingerprintability are read here. The
// node gets a type but no storage of its own, as it passes the sides' values through.
void CollectionExpression::BindOver(const Expression* referentForIt, StackAllocatorBase& arena) {
    right->Bind(referentForIt, arena);
    SetResultType(CommonTypeOfSides(*left, *right), true);
    byParts = left->Fingerprintable() && right->Fingerprintable();
}

void CollectionExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    Chain::Bind(*this, referentForIt, arena);
}

// At most one side holds a value, and the node holds one exactly when a side does. Next and
// StopSides rely on this to find the open side.
bool CollectionExpression::OwnStateIsValid() const {
    return right->StateIsValid() && !(left->HasValue() && right->HasValue()) &&
           HasValue() == (left->HasValue() || right->HasValue());
}

bool CollectionExpression::StateIsValid() const {
    return Chain::StateIsValid(*this);
}

void CollectionExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*left);
    visitor.Visit(*right);
}

std::vector<const Expression*> CollectionExpression::GetLeaf() const {
    return {left, right};
}
