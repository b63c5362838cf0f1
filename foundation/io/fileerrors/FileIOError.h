// FileIOError: the base of the exceptions that report a failed file operation. It carries the
// operating-system error number and the display paths of the one or two locations involved (the
// second is the target of a copy or move), and makes its message from them and the name of its
// dynamic class:
//
//     File error "FileNotFoundError" on "/tmp/x" : "No such file or directory (2)"
//
// Each step of the message goes through the formatter, so an override set can reword it:
//     "File error \"{e}\""   e = the class name
//     "{s} on \"{p}\""       when there is a first path
//     "{s} and \"{p}\""      when there is a second path
//     "{s} : \"{e}\""        when the code is not 0; e = MakeErrorString of the code
//
// One object is read by one thread at a time (what() and uwhat() rebuild the message inside it);
// an error that must reach another thread travels as a copy (FileErrorCopiers.h).
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/fileerrors/FileErrorCopiers.h"

#include <memory>

// A file location as the errors see it: anything with a display path (FileLocation). The file
// errors sit below the location algebra, whose own failures are file errors.
template <class Location>
concept DisplayableLocation = requires(const Location& location) {
    {location.GetDisplayPath()};
};

class FileIOError : public DebuggableException {
public:
    // An error of no particular location.
    explicit FileIOError(int code);
    // An error at `location`; its display path is kept.
    template <DisplayableLocation Location>
    FileIOError(const Location& location, int code)
        : FileIOError(code, location.GetDisplayPath(), UStringRef<UTF8>()) {}
    // An error involving two locations, such as the source and target of a move.
    template <DisplayableLocation Location>
    FileIOError(const Location& first, const Location& second, int code)
        : FileIOError(code, first.GetDisplayPath(), second.GetDisplayPath()) {}

    // Copies keep the code and both paths; the message is made afresh.
    FileIOError(const FileIOError& other);
    FileIOError& operator=(const FileIOError& other);
    ~FileIOError() override;

    // The operating-system error number; 0 for none.
    int GetCode() const noexcept;
    // The display paths; empty when the error has no such location.
    UStringRef<UTF8> GetFirstPath() const noexcept;
    UStringRef<UTF8> GetSecondPath() const noexcept;

    // Rebuilds the message from the class name, the paths and the code, so that it reflects the
    // dynamic class and the override sets now in force. Throws only for lack of memory or through
    // a broken override of one of the patterns.
    void MakeErrorMessage() const;

    // The message in the local 8-bit code page, rebuilt on each call. Never throws: when the
    // message cannot be made or converted, the class name. The pointer stays valid until the
    // message changes (an override set comes into force) or the object is destroyed.
    const char* what() const noexcept override;
    // The message as UTF-8 text, rebuilt on each call; the class name when it cannot be made.
    // Valid as long as a pointer from what().
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    FileIOError(int code, UStringRef<UTF8> firstPath, UStringRef<UTF8> secondPath);

    struct Body;
    std::unique_ptr<Body> body_;
};
