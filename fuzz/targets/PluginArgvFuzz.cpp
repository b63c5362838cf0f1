// Fuzz target: arbitrary bytes as a download plug-in's parameter text. The words never hold more
// bytes than the text, none holds a blank that stood outside quotes, and the path stays first.
#include "agent/actions/downloads/DownloadPluginProcess.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto argv = DownloadPluginBaseProcess::ComputeArgv("/p", text);
    Fuzz::Require(!argv.empty() && argv[0] == "/p");
    std::size_t bytes = 0;
    for (std::size_t i = 1; i < argv.size(); ++i)
        bytes += argv[i].size();
    Fuzz::Require(bytes <= text.size());
    Fuzz::Require(argv.size() <= text.size() / 2 + 2);
    if (text.find('"') == std::string::npos)
        for (std::size_t i = 1; i < argv.size(); ++i)
            Fuzz::Require(!argv[i].empty() && argv[i].find_first_of(" \t") == std::string::npos);
    return 0;
}
