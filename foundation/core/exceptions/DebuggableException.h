// DebuggableException: the root of every exception class of the system. A class without data of
// its own reports its plain, namespace-qualified class name from what() and uwhat(); classes that
// carry a message override both. DataOverflow and ConstDataCapacityExceeded are the two data-less
// failures of the byte layer.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <exception>

class DebuggableException : public std::exception {
public:
    DebuggableException() = default;
    ~DebuggableException() override = default;

    // The demangled name of the dynamic class ("DataOverflow", "UnixPlatform::MutexError").
    // Never throws; the text lives as long as the process.
    const char* what() const noexcept override;
    // The same bytes as a UTF-8 view.
    virtual UStringRef<UTF8> uwhat() const noexcept;
};

// The demangled name of the dynamic type of `e`; kept for the life of the process.
const char* DemangledTypeName(const std::type_info& type) noexcept;

// A write went past the end of a fixed window or buffer.
class DataOverflow : public DebuggableException {};

// A fixed-capacity byte copy was given more bytes than it can hold.
class ConstDataCapacityExceeded : public DebuggableException {};
