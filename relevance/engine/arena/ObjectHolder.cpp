// Binding, unbinding and destroying the objects of holders.
#include "relevance/engine/arena/ObjectHolder.h"

#include "foundation/core/stacks/StackAllocatorBase.h"

#include <utility>

ObjectHolderBase::~ObjectHolderBase() {
    if (IsBound()) Destroy();
}

void ObjectHolderBase::Bind(DestroyFunction destroyFunction, void* newStorage) {
    Destroy();
    destroy = destroyFunction;
    storage = newStorage;
}

void ObjectHolderBase::Bind(DestroyFunction destroyFunction, StackAllocatorBase& arena,
                            std::size_t size) {
    Bind(destroyFunction, arena.Allocate(static_cast<std::uint32_t>(size)));
}

void ObjectHolderBase::Unbind() {
    Destroy();
    destroy = nullptr;
    storage = nullptr;
}

void ObjectHolderBase::DestroyObject() {
    void* held = std::exchange(object, nullptr);
    if (destroy == nullptr) return;
    try {
        destroy(held);
    } catch (...) {
        // A value that fails to go away must not stop the evaluation's cleanup.
    }
}
