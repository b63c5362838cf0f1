// Fuzz target: arbitrary bytes as a download plug-in's descriptor (first byte even) or as its
// result file (odd). A descriptor is read or refused with one of the system's exceptions; a
// result is success, a plug-in failure, or a reading error, never a crash.
#include "agent/actions/downloads/ClientDownloadPluginManager.h"
#include "agent/actions/downloads/DownloadPluginProcess.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::ScratchFolder folder("plugin-files", "plugin_a");
    if (size == 0) return 0;
    folder.Write(data + 1, size - 1);
    const FileLocation file(StdToUTF8Ref(folder.file));
    try {
        if (data[0] % 2 == 0) {
            const ClientDownloadPluginDescriptor descriptor(file);
            Fuzz::Require(descriptor.checkType == ClientDownloadPluginDescriptor::None ||
                          descriptor.checkType == ClientDownloadPluginDescriptor::Relay ||
                          descriptor.checkType == ClientDownloadPluginDescriptor::Command);
        } else {
            // The process owns the result file and removes it when it goes.
            ClientDownloadPluginProcess(FileLocation(StdToUTF8Ref(folder.path + "/none")), file)
                .CheckResponse();
        }
    } catch (const DebuggableException&) {
    }
    return 0;
}
