// The caller-owned blocks into which the registration functions place their records. Inspector
// files declare them as statics (inside their registration objects) and pass them with their
// size; a missing block, or a size smaller than the record, throws the kind's block-too-small
// exception and links nothing.
//
// Each block is sized for this build's record of its kind, so that no static initialiser can
// ever fail for lack of room, and no larger: a program holds thousands of blocks, all written
// while it starts, and every page they span is one more to fault in. A block remembers whether it
// holds a registration: registering it again first takes the old one out, and destroying a block
// that is still registered unregisters it, so that no list is left holding a node in freed storage.
// Cache blocks are CacheRegistrationBlock, in the foundation's inspector cache registry.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "relevance/engine/registry/RegistrationRecords.h"

#include <cstddef>
#include <new>
#include <utility>

class TypeRegistrationBlockTooSmall : public DebuggableException {};
class PropertyRegistrationBlockTooSmall : public DebuggableException {};
class CastRegistrationBlockTooSmall : public DebuggableException {};
class UnaryOperatorRegistrationBlockTooSmall : public DebuggableException {};
class BinaryOperatorRegistrationBlockTooSmall : public DebuggableException {};

template <class Record, class TooSmall, std::size_t N>
class RegistrationBlock {
    static_assert(sizeof(Record) <= N, "the registration record must fit its block");
    static_assert(alignof(Record) <= alignof(std::max_align_t));

public:
    static constexpr std::size_t size = N;
    using RecordType = Record;
    using TooSmallType = TooSmall;

    RegistrationBlock() = default;
    ~RegistrationBlock() { Release(); }
    RegistrationBlock(const RegistrationBlock&) = delete;
    RegistrationBlock& operator=(const RegistrationBlock&) = delete;

    bool IsRegistered() const { return record_ != nullptr; }
    // The record; null when the block holds none.
    Record* GetRecord() const { return record_; }

    // Builds the record (which links itself) in the block, first releasing a record it holds.
    // `claimedSize` is the size the caller gives for the block: below the record's size it
    // throws TooSmall, with nothing linked.
    template <class... Args>
    Record& Place(unsigned long claimedSize, Args&&... args) {
        if (claimedSize < sizeof(Record)) throw TooSmall();
        Release();
        record_ = ::new (static_cast<void*>(storage_)) Record(std::forward<Args>(args)...);
        return *record_;
    }
    // Destroys the record, which unlinks it; nothing when the block holds none.
    void Release() {
        if (Record* record = std::exchange(record_, nullptr)) record->~Record();
    }

private:
    alignas(std::max_align_t) std::byte storage_[N];
    Record* record_ = nullptr;
};

class TypeRegistrationBlock
    : public RegistrationBlock<TypeRegistration, TypeRegistrationBlockTooSmall,
                               sizeof(TypeRegistration)> {};
class PropertyRegistrationBlock
    : public RegistrationBlock<PropertyRegistration, PropertyRegistrationBlockTooSmall,
                               sizeof(PropertyRegistration)> {};
class CastRegistrationBlock
    : public RegistrationBlock<CastRegistration, CastRegistrationBlockTooSmall,
                               sizeof(CastRegistration)> {};
class UnaryOperatorRegistrationBlock
    : public RegistrationBlock<UnaryOperatorRegistration, UnaryOperatorRegistrationBlockTooSmall,
                               sizeof(UnaryOperatorRegistration)> {};
class BinaryOperatorRegistrationBlock
    : public RegistrationBlock<BinaryOperatorRegistration, BinaryOperatorRegistrationBlockTooSmall,
                               sizeof(BinaryOperatorRegistration)> {};
