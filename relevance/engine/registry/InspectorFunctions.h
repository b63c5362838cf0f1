// The shapes of the callbacks that inspector files hand to the engine when they register types,
// properties, casts and operators. Values travel as untyped pointers to storage that the engine
// owns; user data is the registering object, through which a callback finds its typed function.
#pragma once

class Fingerprinter;

// Adds to a fingerprint whatever global state a result depends on besides its arguments. A null
// function means the dependency is unknown: results over it are never fingerprinted.
using FingerprintFunction = void (*)(Fingerprinter&);
// Adds a value of a type to a fingerprint.
using TypeFingerprintFunction = void (*)(Fingerprinter&, const void* value);
// Runs a value's destructor in place.
using DestroyFunction = void (*)(const void* value);

// A property getter: constructs the value at `result` (when not null) and answers whether there
// is one. `state` is the iterator or aggregator state of multi-valued properties.
using PropertyGetter = bool (*)(void* result, const void* index, const void* object, void* state,
                                const void* userData);
using StateConstructor = void (*)(void* state);
using StateDestructor = void (*)(const void* state);

// A cast or unary operator: constructs the result at `result`.
using UnaryFunction = void (*)(void* result, const void* operand, const void* userData);
// A binary operator: constructs the result at `result`.
using BinaryFunction = void (*)(void* result, const void* left, const void* right,
                                const void* userData);

// The fingerprint function of results that depend only on their arguments: adds nothing.
void DependsOnlyOnParameters(Fingerprinter&);
