// Test-only value types and a private engine context, installed as the thread's current one, in
// which the tests register through the templates and read back through the registry.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/PropertyAccessor.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/engine/testing/StandInTypes.h"
#include "testing/ResultSlot.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

struct Thing {
    static constexpr const char* inspectorTypeName = "thing";
    std::int64_t id = 0;
};

inline Fingerprinter& operator<<(Fingerprinter& f, const Thing& thing) {
    FingerprintBytewise(f, thing.id);
    return f;
}

// A thing with a label, usable as a thing.
struct LabelledThing : Thing {
    static constexpr const char* inspectorTypeName = "labelled thing";
    std::int64_t label = 0;
};

using Testing::ResultSlot;

class TemplateVocabulary {
public:
    TemplateVocabulary() : context(std::make_unique<EngineContext>()), installed(context.get()) {}

    TypeRegistry& Registry() { return context->GetTypeRegistry(); }
    const GuardType* Find(const char* name) {
        return Registry().MutableLookup(ConstData(ConstCString(name)));
    }
    const GuardType& TypeNamed(const char* name) {
        const GuardType* type = Find(name);
        if (type == nullptr) throw std::runtime_error(std::string("no type ") + name);
        return *type;
    }
    // The accessor of `phrase` on `object` with index type `index` (world: no index).
    const PropertyAccessor& Accessor(const char* object, const char* phrase,
                                     const char* index = "") {
        return *TypeNamed(object)
                    .Property(ConstData(ConstCString(phrase)), TypeNamed(index))
                    .accessor;
    }

private:
    std::unique_ptr<EngineContext> context;
    EngineContextMaintainer installed;

public:
    // The standard types, registered for the vocabulary's life (after the context, before the
    // tests' own registrations, so they are unregistered before the context goes).
    Type<TestWorld, FingerprintingChoice::notFingerprinted> world;
    Type<TestInteger, FingerprintingChoice::fingerprinted> integer;
    Type<inspector_string, FingerprintingChoice::notFingerprinted> string;
    Type<Thing, FingerprintingChoice::fingerprinted> thing;
};
