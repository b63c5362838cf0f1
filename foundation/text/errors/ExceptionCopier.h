// Taking copies of the exception being handled, so that it can be thrown again later on any
// thread. A process-wide list of copier functions, one per exception class that must keep its
// class when copied, is searched from the most recently registered one backwards; the copier for
// std::exception, registered before any class-specific one, turns every other standard exception
// into a CopiedStdException, and anything else becomes ExceptionCannotBeCopied.
#pragma once

#include "foundation/text/errors/AutoPtr.h"
#include "foundation/text/errors/CaughtException.h"

#include <exception>

// A copier: called inside a handler, it returns a copy of the exception being handled when it
// recognises it, and otherwise lets that exception leave unchanged.
using ExceptionCopier = AutoPtr<CaughtException> (*)();

// Appends `copier` to the process-wide list unless it is already listed.
void RegisterExceptionCopierFunction(ExceptionCopier copier);

// The copier for T. Only inside a handler: rethrows the exception being handled and returns a
// copy when it is a T (or derived from T); any other exception leaves as it came.
template <class T>
AutoPtr<CaughtException> CopyCurrentException() {
    try {
        throw;
    } catch (const T& caught) {
        return AutoPtr<CaughtException>(new CaughtExceptionOfType<T>(caught));
    }
}

// Registers the copier for std::exception and then the one for T; only the first call for a
// given T does anything. A copier registered later is tried earlier, so register a base class
// before the classes derived from it, or a derived exception is copied as its base.
template <class T>
void RegisterExceptionCopier() {
    [[maybe_unused]] static const bool registered = [] {
        RegisterExceptionCopierFunction(&CopyCurrentException<std::exception>);
        RegisterExceptionCopierFunction(&CopyCurrentException<T>);
        return true;
    }();
}

// A static object of this type registers the copier for T during static initialisation.
template <class T>
class ExceptionCopierRegistration {
public:
    ExceptionCopierRegistration() { RegisterExceptionCopier<T>(); }
};

// A copy of the exception being handled, made by the most recently registered copier that
// recognises it; ExceptionCannotBeCopied when none does (or when no exception is being handled).
// Fails only when a copier itself fails, for example for lack of memory.
AutoPtr<CaughtException> CopyCurrentException();

// Throws a copy of the held exception; the holder is deleted as the new exception propagates. An
// empty pointer throws ExceptionCannotBeCopied.
[[noreturn]] void ConsumeAndThrowACopy(AutoPtr<CaughtException> caught);
