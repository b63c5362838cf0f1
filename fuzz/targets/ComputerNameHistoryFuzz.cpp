// Fuzz target: arbitrary bytes as the computer-name history file. Loading either gives a list or
// fails with an error; a loaded list, saved and loaded again, is the same list, and the two edits
// of the agent's start-up keep the list well formed.
#include "agent/secrets/UnixSystemKeyMaterial.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool Same(const IVHistory::List& a, const IVHistory::List& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].components != b[i].components) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::ScratchFolder folder("zel-fuzz-history", "ZELHostname.id");
    folder.Write(data, size);
    IVHistory::List list;
    try {
        list = IVHistory::LoadIVs(folder.file);
    } catch (const DebuggableException&) {
        return 0;
    }
    const std::string saved = folder.path + "/saved.id";
    IVHistory::SaveIVs(saved, list);
    const IVHistory::List again = IVHistory::LoadIVs(saved);
    Fuzz::Require(Same(again, list));
    IVHistory::List edited = list;
    IVHistory::AddIVToList("host-a", "Client", edited);
    IVHistory::RemoveNonMatchingFromList("host-a", "Client", edited);
    for (const IVHistory& entry : edited) {
        Fuzz::Require(!entry.components.empty());
        if (entry.name != "host-a")
            for (const std::string& component : entry.components)
                Fuzz::Require(component != "Client");
    }
    ::unlink(saved.c_str());
    return 0;
}
