// The running-instance table: a singly linked list, newest first, of entries placed in storage
// from the owner's routine. An entry is linked only once it is complete, so a failed allocation
// or text copy leaves the list as it was.
#include "foundation/io/resources/ProcessCounts.h"

#include <cstdint>
#include <memory>
#include <new>

bool ProcessIdentity::Is(const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                         Instant startTime) const {
    return start == startTime && EqualIgnoringCase<UTF8>(firstIdentity, first) &&
           EqualIgnoringCase<UTF8>(secondIdentity, second);
}

void* ProcessCounts::FreeStoreAllocator(void* storage, std::size_t size) {
    if (size == 0) {
        ::operator delete(storage);
        return nullptr;
    }
    return ::operator new(size, std::nothrow);
}

void ProcessCounts::AddIdentify(const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                                Instant start, std::uint32_t count) {
    if (Find(first, second, start) == nullptr) Push(first, second, start, count);
}

ProcessIdentity* ProcessCounts::UpdateCounts(LogMeasureEventType kind,
                                             const UStringRef<UTF8>& first,
                                             const UStringRef<UTF8>& second, Instant start) {
    ProcessIdentity* entry = Find(first, second, start);
    if (entry == nullptr) {
        if (kind == LogMeasureEventType::ProgramEnd) return nullptr;
        return Push(first, second, start, 1);
    }
    if (kind == LogMeasureEventType::ProgramStart) {
        ++entry->count;
        return entry;
    }
    if (entry->count == 0) return nullptr;
    --entry->count;
    return entry;
}

void ProcessCounts::Reset() noexcept {
    while (head_ != nullptr) {
        ProcessIdentity* entry = head_;
        head_ = entry->next;
        std::destroy_at(entry);
        allocate_(entry, 0);
    }
}

ProcessIdentity* ProcessCounts::Find(const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                                     Instant start) const {
    for (ProcessIdentity* entry = head_; entry != nullptr; entry = entry->next) {
        if (entry->Is(first, second, start)) return entry;
    }
    return nullptr;
}

ProcessIdentity* ProcessCounts::Push(const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                                     Instant start, std::uint32_t count) {
    void* storage = allocate_(nullptr, sizeof(ProcessIdentity));
    if (storage == nullptr) throw std::bad_alloc();
    if (reinterpret_cast<std::uintptr_t>(storage) % alignof(ProcessIdentity) != 0) {
        allocate_(storage, 0);
        throw std::bad_alloc();
    }
    ProcessIdentity* entry = nullptr;
    try {
        entry = ::new (storage) ProcessIdentity();
        entry->start = start;
        entry->firstIdentity = first;
        entry->secondIdentity = second;
    } catch (...) {
        if (entry != nullptr) std::destroy_at(entry);
        allocate_(storage, 0);
        throw;
    }
    entry->count = count;
    entry->next = head_;
    head_ = entry;
    return entry;
}
