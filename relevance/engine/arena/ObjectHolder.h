// The holders through which evaluation owns one object in arena storage: ConstObjectHolder is
// how an expression node owns its current value, ObjectHolder how an accessor owns the state of
// an iteration. A holder is bound when it has a destroy function and storage (of the type's
// object size, from the arena), and holds an object when its object pointer is set. The storage
// belongs to the arena; a holder only ever runs the object's destructor.
#pragma once

#include "relevance/engine/registry/InspectorFunctions.h"

#include <cstddef>

class StackAllocatorBase;

class ObjectHolderBase {
public:
    ObjectHolderBase() = default;
    ObjectHolderBase(const ObjectHolderBase&) = delete;
    ObjectHolderBase& operator=(const ObjectHolderBase&) = delete;

    // Binds to `storage` with the type's destroy function (null: nothing to run), destroying a
    // held object first.
    void Bind(DestroyFunction destroy, void* storage);
    // Binds to `size` bytes taken from the arena.
    void Bind(DestroyFunction destroy, StackAllocatorBase& arena, std::size_t size);
    // Destroys a held object and forgets the destroy function and the storage.
    void Unbind();
    // Takes the object away (the holder holds nothing afterwards) and runs its destroy
    // function; whatever that throws is discarded, cleanup never fails.
    void Destroy() {
        if (object != nullptr) DestroyObject();
    }

    bool IsBound() const { return storage != nullptr; }
    bool HasObject() const { return object != nullptr; }
    void* Storage() const { return storage; }
    DestroyFunction Destructor() const { return destroy; }
    // The storage now holds a constructed object.
    void HoldStorage() { object = storage; }

protected:
    ~ObjectHolderBase();

    DestroyFunction destroy = nullptr;
    void* storage = nullptr;
    void* object = nullptr;

private:
    // Destroy() with an object held.
    void DestroyObject();
};

// A node's current value.
class ConstObjectHolder : public ObjectHolderBase {
public:
    const void* Object() const { return object; }
    // Makes `value` the current value; Destroy will run the destroy function on it. A node that
    // passes a sub-node's value through leaves its holder unbound, so nothing is run twice.
    void SetObject(const void* value) { object = const_cast<void*>(value); }
};

// The state of a property iteration.
class ObjectHolder : public ObjectHolderBase {
public:
    void* Object() const { return object; }
};
