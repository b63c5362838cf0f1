#include "testing/PeerAction.h"

#include "testing/JsonText.h"

namespace Testing {

std::string PrefetchActionMessage(const std::string& sha256, std::size_t size) {
    const std::string script = "begin prefetch block\n"
                               "add prefetch item name=got.bin sha256=" +
                               sha256 + " size=" + std::to_string(size) +
                               " url=http://127.0.0.1/got.bin\n"
                               "end prefetch block\n"
                               "folder create /var/opt/ZELTest\n"
                               "copy __Download/got.bin /var/opt/ZELTest/got.bin\n";
    return R"({"id": 100, "subject": "Shared", "relevance": ")" +
           JsonEscaped("not exists file \"/var/opt/ZELTest/got.bin\"") + R"(",)" +
           R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)" +
           R"( "action": {"script": ")" + JsonEscaped(script) + R"("}})";
}

std::string ActionSiteContent(const std::string& message) {
    return R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", )"
           R"("messages": [)" +
           message + "]}]}]}]";
}

bool IsPrefetchFileRequest(const RelayRequest& request) {
    return request.event == "request" &&
           (request.path.find("/tnmirror/downloads/100/1") != std::string::npos ||
            request.path.find("/tnmirror/downloads/sha256/") != std::string::npos);
}

} // namespace Testing
