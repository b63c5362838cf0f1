// A query co-process for the tests: prepares itself as ovk's "-qc" mode does (the co-process's
// inspector context, the interrupter helper watching standard input) and serves the parent with
// LinuxOVK::EvaluateAsCoprocess. The only argument is the storage folder to use.
#include "files/storage/StoragePath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "tools/query/context/OVKEvalContext.h"
#include "tools/query/context/OvkTimingInspectorInterrupterPortHelper.h"
#include "tools/query/ovk/LinuxOVK.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const auto* folder = reinterpret_cast<const std::uint8_t*>(argv[1]);
    StoragePath::SetStorageLocation(
        FileLocation(UStringRef<UTF8>(folder, folder + std::strlen(argv[1]))));
    OVKEvalContext context;
    OVKEvalContext::OvkTimingInspectorInterrupterPortHelper::The().SetDescriptor(0);
    LinuxOVK ovk({}, false, false, "");
    ovk.EvaluateAsCoprocess(&context);
    return 0;
}
