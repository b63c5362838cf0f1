// ExceptionCopierRegistrations<T...>: one static object of this type registers the exception
// copiers of every listed class during static initialisation, in the order listed, so that a
// source file that defines several exception classes registers them all in one line.
#pragma once

#include "foundation/text/errors/ExceptionCopier.h"

template <class... T>
class ExceptionCopierRegistrations {
public:
    ExceptionCopierRegistrations() { (RegisterExceptionCopier<T>(), ...); }
};
