// Converting the unsupported members of tuple values, sharing everything else.
#include "relevance/engine/evaluation/ImplicitTupleConversion.h"

#include "foundation/core/stacks/StackAllocatorBase.h"
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/engine/registry/UnaryAccessor.h"

#include <new>

// Only stores its arguments. What has to be converted is worked out in BindLate, so binding must
// come before the first evaluation.
ImplicitTupleConversion::ImplicitTupleConversion(Expression& child,
                                                 std::vector<const GuardType*> supported,
                                                 const GuardType& target, ConstData castName)
    : child(child), supported(std::move(supported)), target(target), castName(castName) {}

ImplicitTupleConversion::~ImplicitTupleConversion() {
    ClearConverted();
}

// True when the type inherits from at least one listed type; with an empty list no type is
// supported.
bool ImplicitTupleConversion::IsSupportedType(const GuardType& type) const {
    for (const GuardType* candidate : supported)
        if (type.InheritsFrom(*candidate)) return true;
    return false;
}

// Works out the result type and, on the way, the plan that ConvertSubValue follows for each value.
// It goes head first, then rest, adding one conversion for each unsupported member and one spare
// link for each tuple link that changes. ConvertSubValue takes both by position, so the two walks
// must keep the same order. For a pair whose first member alone is unsupported, that gives one
// conversion and one spare link, for the outer link; the inner link is shared.
const GuardType& ImplicitTupleConversion::ConvertType(const GuardType& type,
                                                      StackAllocatorBase& arena) {
    if (type.IsTuple()) {
        const GuardType& head = ConvertType(*type.FirstMemberType(), arena);
        const GuardType& rest = ConvertType(*type.RestType(), arena);
        // An unchanged part returns the same type object, so comparing addresses is enough to see
        // that this link needs no replacement.
        if (&head == type.FirstMemberType() && &rest == type.RestType()) return type;
        spareLinks.push_back(::new (arena.Allocate(sizeof(TupleNode))) TupleNode());
        return *GetEngineContext().GetTypeRegistry().MutableTupleType(head, rest);
    }
    if (IsSupportedType(type)) return type;
    const UnaryAccessor& cast = type.Cast(castName);
    // A missing cast, or one whose result is not a target, is refused while binding, before a
    // value is computed.
    if (cast.resultType == nullptr || !cast.resultType->InheritsFrom(target))
        throw ConversionHasWrongType(target, castName);
    Conversion conversion;
    conversion.cast = &cast;
    // The holder lives on the heap, so it stays in place when the vector moves its entries.
    conversion.converted = std::make_unique<ConstObjectHolder>();
    conversion.converted->Bind(target.Destructor(), arena,
                               static_cast<std::uint32_t>(target.ValueSize()));
    conversions.push_back(std::move(conversion));
    return *cast.resultType;
}

void ImplicitTupleConversion::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    child.Bind(referentForIt, arena);
    BindLate(arena);
}

// Needs a child that is already bound, since it reads the child's type. Values from an earlier
// binding are destroyed while their holders still exist, then the old plan is dropped and built
// anew.
void ImplicitTupleConversion::BindLate(StackAllocatorBase& arena) {
    ClearConverted();
    conversions.clear();
    spareLinks.clear();
    SetResultType(ConvertType(*child.Type(), arena), child.IsPlural());
}

// Returns the value itself when nothing in it needed converting, and null when a cast gave no
// value.
const void* ImplicitTupleConversion::ConvertSubValue(const void* value, const GuardType& type) {
    if (type.IsTuple()) {
        const auto* link = static_cast<const TupleNode*>(value);
        const void* head = ConvertSubValue(link->first, *type.FirstMemberType());
        if (head == nullptr) return nullptr;
        const void* rest = ConvertSubValue(link->rest, *type.RestType());
        if (head == link->first && rest == link->rest) return link;
        // A null rest is a failure only if the source link had a rest; otherwise it is simply the
        // end of the tuple.
        if (rest == nullptr && link->rest != nullptr) return nullptr;
        // The child's own link is left untouched. The spare is reused for the next value, so a
        // converted tuple is valid only until the next step.
        TupleNode* spare = spareLinks[nextLink++];
        spare->PointTo(head, rest);
        return spare;
    }
    if (IsSupportedType(type)) return value;
    Conversion& conversion = conversions[nextConversion++];
    ConstObjectHolder& holder = *conversion.converted;
    if (!conversion.cast->Get(holder.Storage(), value)) return nullptr;
    // Marked as held only after the cast succeeded, so a failed cast leaves the holder empty.
    holder.HoldStorage();
    return holder.Object();
}

const void* ImplicitTupleConversion::ConvertValue() {
    // Both positions restart for each value, also after a conversion that broke off halfway.
    nextConversion = 0;
    nextLink = 0;
    return ConvertSubValue(child.Value(), *child.Type());
}

void ImplicitTupleConversion::ClearConverted() {
    // The passed value may lie in one of the holders, so it is withdrawn before they are
    // destroyed.
    PassValue(nullptr);
    for (Conversion& conversion : conversions)
        conversion.converted->Destroy();
}

Expression::Error ImplicitTupleConversion::AfterChildStep(Error error) {
    if (error != noError || !child.HasValue()) return error;
    const void* converted = ConvertValue();
    if (converted == nullptr) {
        // A member that its cast could not convert ends the evaluation, as for a plain
        // implicit conversion.
        ClearConverted();
        try {
            child.Stop();
        } catch (...) {
            // Cleanup never fails; the conversion error is what the caller needs.
        }
        return valueNotConverted;
    }
    PassValue(converted);
    return noError;
}

Expression::Error ImplicitTupleConversion::GetFirst() {
    // Cleared before the child moves, because the converted tuple may share members with the
    // child's current value.
    ClearConverted();
    return AfterChildStep(child.GetFirst());
}

Expression::Error ImplicitTupleConversion::GetNext() {
    ClearConverted();
    return AfterChildStep(child.GetNext());
}

Expression::Error ImplicitTupleConversion::Stop() {
    ClearConverted();
    return child.Stop();
}

// The holders are filled and emptied together; without conversions this is true for either
// argument.
bool ImplicitTupleConversion::AllCastsMatch(bool holding) const {
    for (const Conversion& conversion : conversions)
        if (conversion.converted->HasObject() != holding) return false;
    return true;
}

bool ImplicitTupleConversion::StateIsValid() const {
    return child.StateIsValid() && HasValue() == child.HasValue() && AllCastsMatch(HasValue());
}

void ImplicitTupleConversion::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(child);
}
