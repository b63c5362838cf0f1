// AutoPtr<T>: the sole owner of one heap object, deleted (through its virtual destructor, for a
// polymorphic T) when the pointer is destroyed. Moving hands the object over and leaves the source
// null; an AutoPtr cannot be copied.
#pragma once

#include <memory>

template <class T>
using AutoPtr = std::unique_ptr<T>;
