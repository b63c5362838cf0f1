// The registration interface: the free functions through which inspector files tell the engine
// what they offer. Each takes the caller's block and the block's size first, places its record
// in the block and appends it to the matching list of the current engine context's type
// registry (EngineContextMaintainer::Current()). Nothing is looked up here: names are resolved
// when the registry links, so files may register in any order. Unknown names are no error; the
// registry skips such registrations when it links.
//
// Names are NUL-terminated UTF-8 kept by pointer (string literals in practice); a null name is
// taken as the empty one, except a null parent, which means "no parent". Registering a block
// that holds a registration replaces it; unregistering a block that holds none does nothing.
// Cache registrations are Register_Cache / Unregister_Cache of the inspector cache registry.
#pragma once

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/RegistrationBlocks.h"
#include "relevance/engine/registry/UnaryOperatorID.h"
#include "relevance/engine/syntax/BinaryOperatorID.h"

void Register_Type(TypeRegistrationBlock* block, unsigned long blockSize, const char* typeName,
                   unsigned long valueSize, DestroyFunction destroy, const char* parentTypeName,
                   TypeFingerprintFunction fingerprint);

// A single-valued property: the getter goes into the relative-first slot.
void Register_Property(PropertyRegistrationBlock* block, unsigned long blockSize,
                       const char* singular, const char* plural, const char* indexTypeName,
                       const char* objectTypeName, const char* resultTypeName,
                       PropertyGetter getter, const void* userData,
                       FingerprintFunction fingerprint);

// A multi-valued property with an iterator state of `stateSize` bytes; null constructor or
// destructor stand for the do-nothing ones.
void Register_Iterated_Property(PropertyRegistrationBlock* block, unsigned long blockSize,
                                const char* singular, const char* plural, const char* indexTypeName,
                                const char* objectTypeName, const char* resultTypeName,
                                unsigned long stateSize, StateConstructor constructor,
                                StateDestructor destructor, PropertyGetter first,
                                PropertyGetter next, const void* userData,
                                FingerprintFunction fingerprint);

// An aggregate: the iterated form with all six getters in slot order.
void Register_Aggregate_Property(PropertyRegistrationBlock* block, unsigned long blockSize,
                                 const char* singular, const char* plural,
                                 const char* indexTypeName, const char* objectTypeName,
                                 const char* resultTypeName, unsigned long stateSize,
                                 StateConstructor constructor, StateDestructor destructor,
                                 PropertyGetter initialFirst, PropertyGetter initialNext,
                                 PropertyGetter relativeFirst, PropertyGetter relativeNext,
                                 PropertyGetter finalFirst, PropertyGetter finalNext,
                                 const void* userData, FingerprintFunction fingerprint);

void Register_Cast(CastRegistrationBlock* block, unsigned long blockSize, const char* castName,
                   const char* sourceTypeName, const char* resultTypeName, UnaryFunction conversion,
                   const void* userData, FingerprintFunction fingerprint);

void Register_Unary_Operator(UnaryOperatorRegistrationBlock* block, unsigned long blockSize,
                             UnaryOperatorID id, const char* operandTypeName,
                             const char* resultTypeName, UnaryFunction function,
                             const void* userData, FingerprintFunction fingerprint);

void Register_Binary_Operator(BinaryOperatorRegistrationBlock* block, unsigned long blockSize,
                              BinaryOperatorID id, const char* leftTypeName,
                              const char* rightTypeName, const char* resultTypeName,
                              BinaryFunction function, const void* userData,
                              FingerprintFunction fingerprint);

// Each unlinks the block's record (also used for iterated and aggregate properties).
void Unregister_Type(TypeRegistrationBlock* block);
void Unregister_Property(PropertyRegistrationBlock* block);
void Unregister_Cast(CastRegistrationBlock* block);
void Unregister_Unary_Operator(UnaryOperatorRegistrationBlock* block);
void Unregister_Binary_Operator(BinaryOperatorRegistrationBlock* block);
