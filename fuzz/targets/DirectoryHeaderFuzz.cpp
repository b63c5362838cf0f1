// Fuzz target: arbitrary bytes as the (lower-cased) head of a site directory reply. The handler
// reads its fields without failing; every text field is a piece of the head that starts right
// after its name at a line start, and the announced URLs merge with a request URL.
#include "agent/sites/gather/DirectoryHeaderHandler.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string head(reinterpret_cast<const char*>(data), size);
    DirectoryHeaderHandler handler(U8("Tarnel ZELClient"));
    handler.ProcessResponseHeader(UStringRef<UTF8>(data, data + size));
    for (const CopiedUString<UTF8>* field :
         {&handler.serverDate, &handler.localAddress, &handler.diffsiteUrl, &handler.fullsiteUrl,
          &handler.mdirlistUrl, &handler.alldiffsUrl, &handler.singleFullsiteUrl}) {
        const std::string value(reinterpret_cast<const char*>(field->begin()),
                                field->SizeInUnits());
        Fuzz::Require(value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        if (!value.empty()) Fuzz::Require(head.find(value) != std::string::npos);
    }
    const URL request(
        U8("http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite"));
    (void)handler.GetFullsiteUrlString(request);
    (void)handler.GetDiffsiteUrlString(request);
    (void)handler.GetHttpLocalAddrString(request);
    return 0;
}
