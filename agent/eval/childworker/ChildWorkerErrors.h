// The errors of the child-worker pipe protocol: which end raised them, a type word, the raising
// source place and a free-text debug information. They form a tree of their own, apart from
// DebuggableException and std::exception; callers that report them in the system's own terms wrap
// them. Raise them with CHILDWORKER_HERE as the (file, line) pair:
//
//     throw ChildWorker::ProtocolError(ChildWorker::WhichProcess::Parent, CHILDWORKER_HERE, text);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#define CHILDWORKER_HERE __FILE__, static_cast<std::uint32_t>(__LINE__)

namespace ChildWorker {

enum class WhichProcess { Parent = 0, Child = 1 };

class Error {
public:
    virtual ~Error() = default;
};

class ErrorWithDebugInfo : public Error {
public:
    ErrorWithDebugInfo(WhichProcess side, std::string_view type, std::string_view file,
                       std::uint32_t line);
    ErrorWithDebugInfo(WhichProcess side, std::string_view type, std::string_view file,
                       std::uint32_t line, std::string_view debugInfo);
    ErrorWithDebugInfo(WhichProcess side, std::string_view type, std::string_view file,
                       std::uint32_t line, const char* debugInfo);
    ErrorWithDebugInfo(WhichProcess side, std::string_view type, std::string_view file,
                       std::uint32_t line, const void* begin, const void* end);

    // True when the parent raised the error.
    bool origin() const { return origin_; }
    WhichProcess side() const { return origin_ ? WhichProcess::Parent : WhichProcess::Child; }
    const std::string& type() const { return type_; }
    // The error keeps its own copy of the file text (a received one included).
    const char* file() const { return file_.c_str(); }
    std::uint32_t line() const { return line_; }
    const std::string& debugInfo() const { return debugInfo_; }

    // "from: PARENT type: T file: F line: N debugInfo: D" (CHILD for the child's errors).
    std::string toString() const;

protected:
    std::string& mutableDebugInfo() { return debugInfo_; }

private:
    bool origin_;
    std::string type_;
    std::string file_;
    std::uint32_t line_;
    std::string debugInfo_;
};

// A failed system call; errno is read at construction and the debug information is
// "errno N (message)".
class FailureWithErrno : public ErrorWithDebugInfo {
public:
    FailureWithErrno(WhichProcess side, std::string_view type, std::string_view file,
                     std::uint32_t line);
    int errorNumber() const { return errno_; }

private:
    int errno_;
};

// " data [" + the first min(length, 128) bytes + "]".
std::string DataForm(const void* data, std::size_t length);

#define CHILDWORKER_ERRNO_ERROR(Name)                                                              \
    class Name : public FailureWithErrno {                                                         \
    public:                                                                                        \
        Name(WhichProcess side, std::string_view file, std::uint32_t line)                         \
            : FailureWithErrno(side, #Name, file, line) {}                                         \
    };
CHILDWORKER_ERRNO_ERROR(SelectSyscallFailed)
CHILDWORKER_ERRNO_ERROR(ReadSyscallFailed)
CHILDWORKER_ERRNO_ERROR(PipeSyscallFailed)
CHILDWORKER_ERRNO_ERROR(ForkSyscallFailed)
#undef CHILDWORKER_ERRNO_ERROR

class WriteSyscallFailed : public FailureWithErrno {
public:
    WriteSyscallFailed(WhichProcess side, std::string_view file, std::uint32_t line);
    // The errno form followed by the data form of the bytes being written.
    WriteSyscallFailed(WhichProcess side, std::string_view file, std::uint32_t line,
                       const char* data, std::size_t length);
    WriteSyscallFailed(WhichProcess side, std::string_view file, std::uint32_t line,
                       const unsigned char* data, std::size_t length);
};

// Errors whose debug information is empty or a text (or byte range) given by the raiser.
#define CHILDWORKER_TEXT_ERROR(Name)                                                               \
    class Name : public ErrorWithDebugInfo {                                                       \
    public:                                                                                        \
        Name(WhichProcess side, std::string_view file, std::uint32_t line)                         \
            : ErrorWithDebugInfo(side, #Name, file, line) {}                                       \
        template <class... Text>                                                                   \
        Name(WhichProcess side, std::string_view file, std::uint32_t line, const Text&... text)    \
            : ErrorWithDebugInfo(side, #Name, file, line, text...) {}                              \
    };
CHILDWORKER_TEXT_ERROR(AssertionFailure)
CHILDWORKER_TEXT_ERROR(NoMoreData)
CHILDWORKER_TEXT_ERROR(ChildUnresponsive)
CHILDWORKER_TEXT_ERROR(ProtocolError)
CHILDWORKER_TEXT_ERROR(RequestHandlerThrew)
CHILDWORKER_TEXT_ERROR(Invalid)
CHILDWORKER_TEXT_ERROR(EmptyNonterminalResponseChunk)
CHILDWORKER_TEXT_ERROR(BadChildSettingName)
CHILDWORKER_TEXT_ERROR(BadChildSettingValue)
#undef CHILDWORKER_TEXT_ERROR

// "bytes attempted N bytes actual M", optionally followed by the data form.
class ShortWrite : public ErrorWithDebugInfo {
public:
    ShortWrite(WhichProcess side, std::string_view file, std::uint32_t line, std::size_t attempted,
               std::size_t actual);
    ShortWrite(WhichProcess side, std::string_view file, std::uint32_t line, std::size_t attempted,
               std::size_t actual, const void* data, std::size_t length);
};

// "pid " + the child's process id.
class ChildDisconnected : public ErrorWithDebugInfo {
public:
    ChildDisconnected(WhichProcess side, std::string_view file, std::uint32_t line, int pid);
};

// "length " + the offending length.
class MsgDataTooLong : public ErrorWithDebugInfo {
public:
    MsgDataTooLong(WhichProcess side, std::string_view file, std::uint32_t line,
                   std::uint64_t length);
};

// A timed read of the pipe expired.
class Timeout : public Error {};
// A write found the pipe's reading end closed.
class PipeClosed : public Error {};

// One or more ASCII digits whose value fits in 32 bits unsigned; anything else is false.
bool stringToUint32(std::string_view text, std::uint32_t& result);
// Exactly "true" or "false"; anything else is false.
bool stringToBool(std::string_view text, bool& result);

} // namespace ChildWorker
