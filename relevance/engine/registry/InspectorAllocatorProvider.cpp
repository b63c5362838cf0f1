// The per-thread current inspector allocator: a constant-initialised thread_local pointer that
// owns nothing, usable from any static initialiser.
#include "relevance/engine/registry/InspectorAllocatorProvider.h"

#include "foundation/core/stacks/StackAllocatorBase.h"
#include "foundation/text/errors/ExceptionCopier.h"

namespace {

const ExceptionCopierRegistration<NoInspectorAllocator> copier;

thread_local StackAllocatorBase* currentAllocator = nullptr;

} // namespace

NoInspectorAllocator::~NoInspectorAllocator() = default;

InspectorAllocatorProvider::InspectorAllocatorProvider(StackAllocatorBase& allocator)
    : previous(currentAllocator) {
    if (currentAllocator != &allocator) currentAllocator = &allocator;
}

InspectorAllocatorProvider::~InspectorAllocatorProvider() {
    if (currentAllocator != previous) currentAllocator = previous;
}

StackAllocatorBase& InspectorAllocatorProvider::Current() {
    if (currentAllocator == nullptr) throw NoInspectorAllocator();
    return *currentAllocator;
}

void* Allocate_Inspector_Memory(std::uint32_t size) {
    return InspectorAllocatorProvider::Current().Allocate(size);
}
