// Cast<A, B>: the registration object of the cast named `name` ("as name") from values of A to
// values of B, made by an ordinary function from A to B that throws NoSuchObject when the value
// has no conversion.
#pragma once

#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <new>

template <class A, class B>
class Cast {
public:
    using Function = B (*)(const A&);

    Cast(const char* name, Function function, FingerprintFunction fingerprint = UnknownDependency)
        : function(function) {
        Register_Cast(&block, CastRegistrationBlock::size, name, inspectorTypeNameOf<A>,
                      inspectorTypeNameOf<B>, &Thunk, this, fingerprint);
    }
    ~Cast() { Unregister_Cast(&block); }
    Cast(const Cast&) = delete;
    Cast& operator=(const Cast&) = delete;

    // Constructs the converted value in `result`; nothing when there is no storage.
    static void Thunk(void* result, const void* operand, const void* userData) {
        if (result == nullptr) return;
        const Cast& self = *static_cast<const Cast*>(userData);
        ::new (result) B(self.function(ValueAt<A>(operand)));
    }

private:
    CastRegistrationBlock block;
    Function function;
};
