// The registration functions: each fills an accessor as its kind of registration requires and
// places the record in the caller's block, which links it into the current engine context's
// registry and marks that registry for relinking.
#include "relevance/engine/registry/Registration.h"

#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/TypeRegistry.h"

namespace {

const char* NameOrEmpty(const char* name) {
    return name != nullptr ? name : "";
}

TypeRegistry& CurrentRegistry() {
    return GetEngineContext().GetUnvalidatedTypeRegistry();
}

template <class Block>
Block& RequireBlock(Block* block) {
    if (block == nullptr) throw typename Block::TooSmallType();
    return *block;
}

template <class Block>
void Release(Block* block) {
    if (block != nullptr) block->Release();
}

PropertyAccessor StatefulAccessor(unsigned long stateSize, StateConstructor constructor,
                                  StateDestructor destructor, const void* userData,
                                  FingerprintFunction fingerprint) {
    PropertyAccessor accessor;
    accessor.fingerprint = fingerprint;
    accessor.stateSize = stateSize;
    if (constructor != nullptr) accessor.constructor = constructor;
    if (destructor != nullptr) accessor.destructor = destructor;
    accessor.userData = userData;
    accessor.iterated = true;
    return accessor;
}

void PlaceProperty(PropertyRegistrationBlock* block, unsigned long blockSize,
                   const PropertyAccessor& accessor, const char* singular, const char* plural,
                   const char* indexTypeName, const char* objectTypeName,
                   const char* resultTypeName) {
    RequireBlock(block).Place(blockSize, accessor, NameOrEmpty(singular), NameOrEmpty(plural),
                              NameOrEmpty(indexTypeName), NameOrEmpty(objectTypeName),
                              NameOrEmpty(resultTypeName),
                              CurrentRegistry().PropertyRegistrations());
}

} // namespace

void DependsOnlyOnParameters(Fingerprinter&) {}

void Register_Type(TypeRegistrationBlock* block, unsigned long blockSize, const char* typeName,
                   unsigned long valueSize, DestroyFunction destroy, const char* parentTypeName,
                   TypeFingerprintFunction fingerprint) {
    RequireBlock(block).Place(blockSize, NameOrEmpty(typeName), valueSize, destroy, fingerprint,
                              parentTypeName, CurrentRegistry().TypeRegistrations());
}

void Register_Property(PropertyRegistrationBlock* block, unsigned long blockSize,
                       const char* singular, const char* plural, const char* indexTypeName,
                       const char* objectTypeName, const char* resultTypeName,
                       PropertyGetter getter, const void* userData,
                       FingerprintFunction fingerprint) {
    PropertyAccessor accessor;
    accessor.fingerprint = fingerprint;
    accessor.getters[PropertyAccessor::relativeFirst] = getter;
    accessor.userData = userData;
    PlaceProperty(block, blockSize, accessor, singular, plural, indexTypeName, objectTypeName,
                  resultTypeName);
}

void Register_Iterated_Property(PropertyRegistrationBlock* block, unsigned long blockSize,
                                const char* singular, const char* plural, const char* indexTypeName,
                                const char* objectTypeName, const char* resultTypeName,
                                unsigned long stateSize, StateConstructor constructor,
                                StateDestructor destructor, PropertyGetter first,
                                PropertyGetter next, const void* userData,
                                FingerprintFunction fingerprint) {
    PropertyAccessor accessor =
        StatefulAccessor(stateSize, constructor, destructor, userData, fingerprint);
    accessor.getters[PropertyAccessor::relativeFirst] = first;
    accessor.getters[PropertyAccessor::relativeNext] = next;
    PlaceProperty(block, blockSize, accessor, singular, plural, indexTypeName, objectTypeName,
                  resultTypeName);
}

void Register_Aggregate_Property(PropertyRegistrationBlock* block, unsigned long blockSize,
                                 const char* singular, const char* plural,
                                 const char* indexTypeName, const char* objectTypeName,
                                 const char* resultTypeName, unsigned long stateSize,
                                 StateConstructor constructor, StateDestructor destructor,
                                 PropertyGetter initialFirst, PropertyGetter initialNext,
                                 PropertyGetter relativeFirst, PropertyGetter relativeNext,
                                 PropertyGetter finalFirst, PropertyGetter finalNext,
                                 const void* userData, FingerprintFunction fingerprint) {
    PropertyAccessor accessor =
        StatefulAccessor(stateSize, constructor, destructor, userData, fingerprint);
    const PropertyGetter getters[PropertyAccessor::getterCount] = {
        initialFirst, initialNext, relativeFirst, relativeNext, finalFirst, finalNext};
    for (std::uint32_t slot = 0; slot < PropertyAccessor::getterCount; ++slot)
        accessor.getters[slot] = getters[slot];
    PlaceProperty(block, blockSize, accessor, singular, plural, indexTypeName, objectTypeName,
                  resultTypeName);
}

void Register_Cast(CastRegistrationBlock* block, unsigned long blockSize, const char* castName,
                   const char* sourceTypeName, const char* resultTypeName, UnaryFunction conversion,
                   const void* userData, FingerprintFunction fingerprint) {
    UnaryAccessor accessor;
    accessor.fingerprint = fingerprint;
    accessor.function = conversion;
    accessor.userData = userData;
    RequireBlock(block).Place(blockSize, accessor, NameOrEmpty(castName),
                              NameOrEmpty(sourceTypeName), NameOrEmpty(resultTypeName),
                              CurrentRegistry().CastRegistrations());
}

void Register_Unary_Operator(UnaryOperatorRegistrationBlock* block, unsigned long blockSize,
                             UnaryOperatorID id, const char* operandTypeName,
                             const char* resultTypeName, UnaryFunction function,
                             const void* userData, FingerprintFunction fingerprint) {
    UnaryAccessor accessor;
    accessor.fingerprint = fingerprint;
    accessor.function = function;
    accessor.userData = userData;
    RequireBlock(block).Place(blockSize, accessor, id, NameOrEmpty(operandTypeName),
                              NameOrEmpty(resultTypeName),
                              CurrentRegistry().UnaryOperatorRegistrations());
}

void Register_Binary_Operator(BinaryOperatorRegistrationBlock* block, unsigned long blockSize,
                              BinaryOperatorID id, const char* leftTypeName,
                              const char* rightTypeName, const char* resultTypeName,
                              BinaryFunction function, const void* userData,
                              FingerprintFunction fingerprint) {
    BinaryAccessor accessor;
    accessor.fingerprint = fingerprint;
    accessor.function = function;
    accessor.userData = userData;
    accessor.id = id;
    RequireBlock(block).Place(blockSize, accessor, NameOrEmpty(leftTypeName),
                              NameOrEmpty(rightTypeName), NameOrEmpty(resultTypeName),
                              CurrentRegistry().BinaryOperatorRegistrations());
}

void Unregister_Type(TypeRegistrationBlock* block) {
    Release(block);
}

void Unregister_Property(PropertyRegistrationBlock* block) {
    Release(block);
}

void Unregister_Cast(CastRegistrationBlock* block) {
    Release(block);
}

void Unregister_Unary_Operator(UnaryOperatorRegistrationBlock* block) {
    Release(block);
}

void Unregister_Binary_Operator(BinaryOperatorRegistrationBlock* block) {
    Release(block);
}
