// ExceptionPL: the general exception that carries a message. The message is kept in UTF-8;
// what() hands it out in the local 8-bit code page and falls back to the class name when the
// message cannot be expressed there.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

#include <string>

class ExceptionPL : public DebuggableException {
public:
    explicit ExceptionPL(UStringRef<UTF8> message);
    // `text` is in the local 8-bit code page (nullptr: the empty message). Throws the
    // transcoder's conversion error when the text is not valid there.
    explicit ExceptionPL(const char* text);
    explicit ExceptionPL(const std::string& text);

    // Copies take the message only; the copy's cache of what() starts empty, and assignment
    // leaves the target's cache (and pointers already handed out from it) alone.
    ExceptionPL(const ExceptionPL& other);
    ExceptionPL& operator=(const ExceptionPL& other);
    ~ExceptionPL() override = default;

    // The message in the local code page, made from uwhat() (so a subclass's uwhat is honoured).
    // Never throws: when the text cannot be converted it returns the class name instead. The
    // pointer stays valid until the next what() on this object or its destruction.
    const char* what() const noexcept override;
    // The message; the class name of the dynamic type when the message is empty.
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    CopiedUString<UTF8> message_;
    mutable std::string localMessage_;
};
