// CaughtException: a copy of an exception taken inside its handler, independent of the original
// object and of the thread that caught it, so that it can be thrown again later, here or on
// another thread. CaughtExceptionOfType<T> holds a copy of a T; for T = std::exception it holds
// a CopiedStdException.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/errors/AutoPtr.h"
#include "foundation/text/errors/CopiedStdException.h"

#include <concepts>
#include <exception>

class CaughtException {
public:
    virtual ~CaughtException() = default;

    // Throws a new copy of the held exception.
    [[noreturn]] virtual void ThrowACopy() const = 0;
    // The held exception's texts.
    virtual const char* what() const noexcept = 0;
    virtual UStringRef<UTF8> uwhat() const noexcept = 0;

protected:
    CaughtException() = default;
    CaughtException(const CaughtException&) = default;
    CaughtException& operator=(const CaughtException&) = default;
};

// How a caught T is kept: as a T, except that any standard exception is kept as a
// CopiedStdException with its message.
template <class T>
struct CaughtCopy {
    using Held = T;
    static const T& Make(const T& caught) { return caught; }
};

template <>
struct CaughtCopy<std::exception> {
    using Held = CopiedStdException;
    static CopiedStdException Make(const std::exception& caught) {
        return CopiedStdException::From(caught);
    }
};

// T is one of the system's exception classes (which all have uwhat), or std::exception.
template <class T>
requires std::derived_from<T, DebuggableException> || std::same_as<T, std::exception>
class CaughtExceptionOfType : public CaughtException {
    using Held = typename CaughtCopy<T>::Held;

public:
    explicit CaughtExceptionOfType(const T& caught) : held_(CaughtCopy<T>::Make(caught)) {}

    [[noreturn]] void ThrowACopy() const override { throw Held(held_); }
    const char* what() const noexcept override { return held_.what(); }
    UStringRef<UTF8> uwhat() const noexcept override { return held_.uwhat(); }

private:
    Held held_;
};
