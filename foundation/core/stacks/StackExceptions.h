// The failures of the stacks, lists and allocators in this folder. None carries data: each
// reports its class name.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// A fixed-capacity stack has no room for another entry; the stack is unchanged.
class StackFull : public DebuggableException {};

// A SingleAllocatorBase was asked for its block while the block is in use.
class SingleAllocatorFull : public DebuggableException {};

// A SingleAllocatorBase was asked for more bytes than its block holds.
class SingleAllocatorBlockTooSmall : public DebuggableException {};

// A StackAllocatorBase was given a block or mark that is not one of its live positions; the
// allocator is unchanged.
class InvalidAllocatorMark : public DebuggableException {};

// A list position names a node or loop that does not belong to the list; the list is unchanged.
class NotInThisList : public DebuggableException {};
