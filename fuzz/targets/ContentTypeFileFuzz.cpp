// Fuzz target: arbitrary bytes as the content-type file. Building the table must never fail,
// must keep every built-in entry as it is, and may only add entries.
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/contenttypes/ReadContentType.h"

#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class SilentLogger : public HTTPServerLogger {
public:
    void Critical(const UStringRef<UTF8>&) override {}
    void Debug(const UStringRef<UTF8>&) override {}
    void AuditSSL(const UStringRef<UTF8>&) override {}
};

std::string TypeOf(const ReadContentType& table, const char* path) {
    const UStringRef<UTF8> type =
        table.GetContentType(FileLocation(EncodingCast<UStringRef<UTF8>>(path)));
    return std::string(reinterpret_cast<const char*>(type.begin()), type.SizeInUnits());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::ScratchFolder folder("content-type-file", "ContentTypeHeaders.txt");
    static SilentLogger logger;
    static const ScopedHTTPServerLogger installed(logger);
    folder.Write(data, size);
    const ReadContentType table(FileLocation(EncodingCast<UStringRef<UTF8>>(folder.file.c_str())));
    Fuzz::Require(table.Size() >= 447);
    Fuzz::Require(table.Size() <= 447 + size / 2);
    Fuzz::Require(TypeOf(table, "/x/a.txt") == "text/plain");
    Fuzz::Require(TypeOf(table, "/x/a.zip") == "multipart/x-zip");
    return 0;
}
