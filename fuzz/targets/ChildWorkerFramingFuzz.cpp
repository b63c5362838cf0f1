// Child-worker message framing: arbitrary bytes arrive on a pipe and are read as a sequence of
// headers and raw bytes; every header that parses must be written back identically.
#include "agent/eval/childworker/PipeInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using ChildWorker::PipeInterface;

namespace {

void CheckRoundTrip(const PipeInterface::MsgHeader& header, const std::string& bytes) {
    ChildWorker::HeaderBuilder builder(header.getName());
    for (const auto& [name, value] : header.attributes())
        builder.addAttribute(name, value);
    builder.close();
    if (builder.overflowed() || std::string(builder.data(), builder.size()) != "<" + bytes + "/>")
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0; // stays well inside a pipe's capacity
    const std::string text(reinterpret_cast<const char*>(data), size);

    PipeInterface::MsgHeader parsed;
    try {
        PipeInterface::parse(ChildWorker::WhichProcess::Parent, text, parsed);
        if (text.size() + 3 <= ChildWorker::cMaxHeaderSize) CheckRoundTrip(parsed, text);
    } catch (const ChildWorker::ProtocolError&) {
    }

    int ends[2];
    if (pipe(ends) != 0) return 0;
    if (size > 0 && write(ends[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    close(ends[1]);
    FileDescriptor input(ends[0]), output;
    PipeInterface pipe(ChildWorker::WhichProcess::Child, input, output);
    for (;;) {
        PipeInterface::MsgHeader header;
        try {
            pipe.read(header, 0);
            char raw[7];
            pipe.doRead(data[0] % sizeof raw, raw, PipeInterface::BlockBehavior::Poll, 0);
        } catch (const ChildWorker::NoMoreData&) {
            break;
        } catch (const ChildWorker::ProtocolError&) {
            char skip;
            if (pipe.doRead(1, &skip, PipeInterface::BlockBehavior::Poll, 0) == 0) break;
        }
    }
    return 0;
}
