// The child-worker error family: construction of the debug information and the log form.
#include "agent/eval/childworker/ChildWorkerErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ChildWorker {

namespace {

std::string ErrnoForm(int number) {
    return "errno " + std::to_string(number) + " (" + std::strerror(number) + ")";
}

} // namespace

ErrorWithDebugInfo::ErrorWithDebugInfo(WhichProcess side, std::string_view type,
                                       std::string_view file, std::uint32_t line)
    : origin_(side == WhichProcess::Parent), type_(type), file_(file), line_(line) {}

ErrorWithDebugInfo::ErrorWithDebugInfo(WhichProcess side, std::string_view type,
                                       std::string_view file, std::uint32_t line,
                                       std::string_view debugInfo)
    : ErrorWithDebugInfo(side, type, file, line) {
    debugInfo_ = debugInfo;
}

ErrorWithDebugInfo::ErrorWithDebugInfo(WhichProcess side, std::string_view type,
                                       std::string_view file, std::uint32_t line,
                                       const char* debugInfo)
    : ErrorWithDebugInfo(side, type, file, line, std::string_view(debugInfo ? debugInfo : "")) {}

ErrorWithDebugInfo::ErrorWithDebugInfo(WhichProcess side, std::string_view type,
                                       std::string_view file, std::uint32_t line, const void* begin,
                                       const void* end)
    : ErrorWithDebugInfo(side, type, file, line) {
    const auto* first = static_cast<const char*>(begin);
    const auto* last = static_cast<const char*>(end);
    if (first && last && first < last) debugInfo_.assign(first, last);
}

std::string ErrorWithDebugInfo::toString() const {
    return std::string("from: ") + (origin_ ? "PARENT" : "CHILD") + " type: " + type_ +
           " file: " + file_ + " line: " + std::to_string(line_) + " debugInfo: " + debugInfo_;
}

FailureWithErrno::FailureWithErrno(WhichProcess side, std::string_view type, std::string_view file,
                                   std::uint32_t line)
    : ErrorWithDebugInfo(side, type, file, line), errno_(errno) {
    mutableDebugInfo() = ErrnoForm(errno_);
}

std::string DataForm(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const char*>(data);
    std::string form = " data [";
    if (bytes) form.append(bytes, std::min<std::size_t>(length, 128));
    form += "]";
    return form;
}

WriteSyscallFailed::WriteSyscallFailed(WhichProcess side, std::string_view file, std::uint32_t line)
    : FailureWithErrno(side, "WriteSyscallFailed", file, line) {}

WriteSyscallFailed::WriteSyscallFailed(WhichProcess side, std::string_view file, std::uint32_t line,
                                       const char* data, std::size_t length)
    : WriteSyscallFailed(side, file, line) {
    mutableDebugInfo() += DataForm(data, length);
}

WriteSyscallFailed::WriteSyscallFailed(WhichProcess side, std::string_view file, std::uint32_t line,
                                       const unsigned char* data, std::size_t length)
    : WriteSyscallFailed(side, file, line, reinterpret_cast<const char*>(data), length) {}

ShortWrite::ShortWrite(WhichProcess side, std::string_view file, std::uint32_t line,
                       std::size_t attempted, std::size_t actual)
    : ErrorWithDebugInfo(side, "ShortWrite", file, line,
                         "bytes attempted " + std::to_string(attempted) + " bytes actual " +
                             std::to_string(actual)) {}

ShortWrite::ShortWrite(WhichProcess side, std::string_view file, std::uint32_t line,
                       std::size_t attempted, std::size_t actual, const void* data,
                       std::size_t length)
    : ShortWrite(side, file, line, attempted, actual) {
    mutableDebugInfo() += DataForm(data, length);
}

ChildDisconnected::ChildDisconnected(WhichProcess side, std::string_view file, std::uint32_t line,
                                     int pid)
    : ErrorWithDebugInfo(side, "ChildDisconnected", file, line, "pid " + std::to_string(pid)) {}

MsgDataTooLong::MsgDataTooLong(WhichProcess side, std::string_view file, std::uint32_t line,
                               std::uint64_t length)
    : ErrorWithDebugInfo(side, "MsgDataTooLong", file, line, "length " + std::to_string(length)) {}

bool stringToUint32(std::string_view text, std::uint32_t& result) {
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return false;
    }
    result = static_cast<std::uint32_t>(value);
    return true;
}

bool stringToBool(std::string_view text, bool& result) {
    if (text == "true") {
        result = true;
        return true;
    }
    if (text == "false") {
        result = false;
        return true;
    }
    return false;
}

} // namespace ChildWorker
