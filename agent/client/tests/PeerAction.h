// The action that peer-sharing tests and benchmarks share: action 100 prefetches "got.bin" by its
// SHA-256 and size and copies it to /var/opt/ZELTest/got.bin, relevant while that copy is missing;
// the action site that holds it, as zeldeploy's content; and the relay's fetches of its file.
#pragma once

#include "agent/client/tests/JsonText.h"
#include "testing/LoopbackRelay.h"

#include <cstddef>
#include <string>

namespace Testing {

inline std::string PrefetchActionMessage(const std::string& sha256, std::size_t size) {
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

inline std::string ActionSiteContent(const std::string& message) {
    return R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", )"
           R"("messages": [)" +
           message + "]}]}]}]";
}

// A request the relay answered for the action's file, by its ordinal or by its hash.
inline bool IsPrefetchFileRequest(const RelayRequest& request) {
    return request.event == "request" &&
           (request.path.find("/tnmirror/downloads/100/1") != std::string::npos ||
            request.path.find("/tnmirror/downloads/sha256/") != std::string::npos);
}

} // namespace Testing
