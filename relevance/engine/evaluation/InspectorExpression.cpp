// Parsing, binding, coercion and value pulling of one relevance expression.
#include "relevance/engine/evaluation/InspectorExpression.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/errors/EngineErrors.h"
#include "relevance/engine/evaluation/ExpressionNotBound.h"
#include "relevance/engine/evaluation/ImplicitTupleConversion.h"
#include "relevance/engine/evaluation/UnknownTypeName.h"
#include "relevance/engine/expressions/ImplicitConversion.h"
#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/RegistryErrors.h"
#include "relevance/engine/registry/TypeRegistry.h"

#include <cstring>
#include <new>

namespace {

// What a step "under the expression" installs on the calling thread: the expression's inspector
// context and its arena as the inspector allocator, both restored on every exit.
class UnderExpression {
public:
    UnderExpression(const InspectorContext* context, StackAllocatorBase& arena)
        : contextMaintainer(context), allocator(arena) {}

private:
    InspectorContextMaintainer contextMaintainer;
    InspectorAllocatorProvider allocator;
};

// Places `node` (constructed by `make` in arena memory) and binds it late; the arena goes back
// to before the node when construction or binding fails, leaving the tree as it was.
template <class T, class Make>
T& PlaceBound(StackAllocatorBase& arena, Make make) {
    const void* before = arena.Top();
    void* place = arena.Allocate(static_cast<std::uint32_t>(sizeof(T)));
    T* node = nullptr;
    try {
        node = make(place);
        node->BindLate(arena);
    } catch (...) {
        if (node != nullptr) node->~T();
        arena.ReleaseTo(before);
        throw;
    }
    return *node;
}

} // namespace

InspectorExpression::InspectorExpression(const InspectorContext* context)
    : automaton(*this), parser(automaton), lexer(parser), context(context) {
    lexer.Start();
}

InspectorExpression::~InspectorExpression() {
    try {
        ClearValue();
    } catch (...) {
        // Taking an expression down never fails: an error of the stopped evaluation is dropped.
    }
}

void InspectorExpression::AddText(const UStringRef<UTF8>& text) {
    InspectorContextMaintainer installed(context);
    lexer.Receive(ConstData(text.begin(), text.end()));
}

void InspectorExpression::EndText() {
    lexer.ReceiveEnd();
    const TypeRegistry& registry = GetEngineContext().GetUnvalidatedTypeRegistry();
    boundRegistry = &registry;
    boundGeneration = registry.Generation();
    precoercionRoot = Root();
    MarkArena();
}

Expression& InspectorExpression::BoundRoot() const {
    if (precoercionRoot == nullptr || Root() == nullptr) throw ExpressionNotBound();
    if (!boundRegistry->IsValidated()) throw StaleTypeBinding();
    boundRegistry->CheckGeneration(boundGeneration);
    return *Root();
}

const Expression& InspectorExpression::RootExpression() const {
    return BoundRoot();
}

const Expression& InspectorExpression::PrecoercionRoot() const {
    BoundRoot();
    return *precoercionRoot;
}

void InspectorExpression::ClearValue() {
    Expression* root = Root();
    struct ReleaseToMark {
        InspectorExpression& self;
        ~ReleaseToMark() {
            if (self.mark != nullptr) self.Arena().ReleaseTo(self.mark);
        }
    } release{*this};
    if (root != nullptr && root->HasValue()) {
        UnderExpression under(context, Arena());
        Expression::ThrowError(root->Stop());
    }
}

const void* InspectorExpression::AfterFirst(Expression& root) {
    if (!root.IsPlural() && !root.HasValue()) throw ArgumentDoesNotExist();
    return root.Value();
}

const void* InspectorExpression::AfterNext(Expression& root) {
    if (!root.IsPlural() && root.HasValue()) {
        Expression::ThrowError(root.Stop());
        throw ArgumentNotUnique();
    }
    return root.Value();
}

const void* InspectorExpression::FirstValue() {
    Expression& root = BoundRoot();
    ClearValue();
    UnderExpression under(context, Arena());
    Expression::ThrowError(root.GetFirst());
    return AfterFirst(root);
}

const void* InspectorExpression::NextValue() {
    Expression& root = BoundRoot();
    UnderExpression under(context, Arena());
    Expression::ThrowError(root.GetNext());
    return AfterNext(root);
}

namespace {

// Adds one recorded step to `fingerprint`: the opaque fingerprint when the path overflowed,
// otherwise the new path word and the accumulated sum and bits with their check value.
void StoreStep(InspectionFingerprint& fingerprint, const EvaluationPathWriter& writer,
               const Fingerprinter& fingerprinter) {
    if (!writer.IsComplete()) {
        fingerprint = InspectionFingerprint::Opaque();
        return;
    }
    fingerprint.path = writer.Word();
    fingerprint.sum += fingerprinter.Sum();
    fingerprint.bits |= fingerprinter.Bits();
    fingerprint.check = FingerprintGlobalBits(fingerprint.bits, fingerprint.sum);
}

// Runs one fingerprinted step of the root (`step`, given the fingerprinter and the path writer;
// `start` writes the start marker first) and adds what it recorded to `fingerprint`, also when
// the step fails: a failed evaluation depends on what it read as much as one that gives a value,
// and a caller must not be told "unchanged" for it later.
template <class Step>
void RecordStep(InspectionFingerprint& fingerprint, bool start, Step step) {
    Fingerprinter fingerprinter;
    std::uint32_t path = fingerprint.path;
    EvaluationPathWriter writer(path);
    if (start) writer.Write(true);
    Expression::Error error = Expression::noError;
    try {
        error = step(fingerprinter, writer);
    } catch (...) {
        StoreStep(fingerprint, writer, fingerprinter);
        throw;
    }
    StoreStep(fingerprint, writer, fingerprinter);
    Expression::ThrowError(error);
}

} // namespace

const void* InspectorExpression::FirstValueWithFingerprint(InspectionFingerprint& fingerprint) {
    Expression& root = BoundRoot();
    ClearValue();
    UnderExpression under(context, Arena());
    if (fingerprint.IsUsable() && root.Fingerprintable()) {
        RecordStep(fingerprint, true,
                   [&](Fingerprinter& fingerprinter, EvaluationPathWriter& writer) {
                       return root.GetFirstWithFingerprint(fingerprinter, writer);
                   });
    } else {
        fingerprint = InspectionFingerprint::Opaque();
        Expression::ThrowError(root.GetFirst());
    }
    return AfterFirst(root);
}

const void* InspectorExpression::NextValueWithFingerprint(InspectionFingerprint& fingerprint) {
    Expression& root = BoundRoot();
    UnderExpression under(context, Arena());
    if (fingerprint.IsUsable()) {
        RecordStep(fingerprint, false,
                   [&](Fingerprinter& fingerprinter, EvaluationPathWriter& writer) {
                       return root.GetNextWithFingerprint(fingerprinter, writer);
                   });
    } else {
        Expression::ThrowError(root.GetNext());
    }
    return AfterNext(root);
}

bool InspectorExpression::SeemsUnchanged(const InspectionFingerprint& fingerprint) {
    Expression& root = BoundRoot();
    ClearValue();
    if (fingerprint.path == 0) return fingerprint.IsEmpty();
    InspectorContextMaintainer installed(context);
    if (fingerprint.check != FingerprintGlobalBits(fingerprint.bits, fingerprint.sum)) return false;
    InspectorAllocatorProvider allocator(Arena());
    EvaluationPathReader reader(fingerprint.path);
    reader.Read(); // the start marker
    Fingerprinter fingerprinter;
    Expression::ThrowError(root.Fingerprint(fingerprinter, reader));
    return fingerprinter.Sum() == fingerprint.sum && fingerprinter.Bits() == fingerprint.bits;
}

ConstData InspectorExpression::ArenaCopy(ConstData bytes) {
    auto* copy = static_cast<std::uint8_t*>(Arena().Allocate(bytes.Size()));
    if (!bytes.IsEmpty()) std::memcpy(copy, bytes.begin(), bytes.Size());
    return ConstData(copy, bytes.Size());
}

void InspectorExpression::Coerce(const GuardType& target, ConstData castName) {
    Expression& root = BoundRoot();
    ClearValue();
    if (root.Type()->InheritsFrom(target)) return;
    const void* before = Arena().Top();
    const ConstData name = ArenaCopy(castName);
    try {
        auto& conversion = PlaceBound<ImplicitConversion>(
            Arena(), [&](void* place) { return ::new (place) ImplicitConversion(&root, name); });
        if (!conversion.Type()->InheritsFrom(target)) {
            conversion.~ImplicitConversion();
            throw ConversionHasWrongType(target, castName);
        }
        Register(conversion);
    } catch (...) {
        Arena().ReleaseTo(before);
        throw;
    }
    MarkArena();
}

void InspectorExpression::Coerce(const char* typeName, ConstData castName) {
    TypeRegistry& registry = GetEngineContext().GetTypeRegistry();
    const std::uint64_t generation = registry.Generation();
    if (namedTarget.type == nullptr || namedTarget.registry != &registry ||
        namedTarget.generation != generation || namedTarget.name != typeName) {
        const GuardType* type = registry.MutableLookup(ConstData(typeName, std::strlen(typeName)));
        if (type == nullptr) throw UnknownTypeName(typeName);
        namedTarget = NamedTarget{&registry, generation, typeName, type};
    }
    Coerce(*namedTarget.type, castName);
}

bool RequiresTupleCoercion(const GuardType& type, const std::vector<const GuardType*>& types) {
    if (type.IsTuple())
        return RequiresTupleCoercion(*type.FirstMemberType(), types) ||
               RequiresTupleCoercion(*type.RestType(), types);
    for (const GuardType* supported : types)
        if (type.InheritsFrom(*supported)) return false;
    return true;
}

void InspectorExpression::CoerceTuple(const std::vector<const GuardType*>& types,
                                      const GuardType& target, ConstData castName) {
    Expression& root = BoundRoot();
    ClearValue();
    if (!RequiresTupleCoercion(*root.Type(), types)) return;
    const void* before = Arena().Top();
    const ConstData name = ArenaCopy(castName);
    try {
        UnderExpression under(context, Arena());
        auto& conversion = PlaceBound<ImplicitTupleConversion>(Arena(), [&](void* place) {
            return ::new (place) ImplicitTupleConversion(root, types, target, name);
        });
        Register(conversion);
    } catch (...) {
        Arena().ReleaseTo(before);
        throw;
    }
    MarkArena();
}

void InspectorExpression::Reset() {
    try {
        ClearValue();
    } catch (...) {
        // The running evaluation's error no longer matters: the whole tree goes.
    }
    precoercionRoot = nullptr;
    mark = nullptr;
    Clear();
    lexer.Start();
}

void InspectorExpression::Accept(InspectorExpressionVisitor& visitor) const {
    if (Root() != nullptr) visitor.Visit(*Root());
}
