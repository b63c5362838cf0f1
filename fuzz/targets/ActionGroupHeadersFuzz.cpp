// Fuzz target: arbitrary bytes as an action group message in a file, its headers read into a
// header set. The read ends with the headers complete or a header error, never otherwise; after a
// complete read the set's computed values (retry delay, the two converted texts) are asked for.
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/groups/ActionGroupReader.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

bool Read(const FileLocation& location, std::uint64_t end, ActionGroupHeaderSet& set) {
    ActionGroupHeaderSetMaker maker;
    maker(set);
    try {
        ReadActionGroup(location, {0, end}, maker);
    } catch (const ActionGroupHeadersComplete&) {
        return true;
    } catch (const ActionGroupHeaderError&) {
        return false;
    }
    Fuzz::Require(false);
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool encoding = (InitializeEncoding("ISO-8859-1", false), true);
    static const Fuzz::ScratchFolder folder("action-group-headers", "Content1.txt");
    (void)encoding;
    folder.Write(data, size);
    const FileLocation location(StdToUTF8Ref(folder.file));
    // The whole file, and a range that ends early, as a message inside a larger file does.
    for (const std::uint64_t end : {std::uint64_t(size), std::uint64_t(size / 2)}) {
        ActionGroupHeaderSet set;
        if (!Read(location, end, set)) continue;
        Fuzz::Require(set.actionUI1.size() <= ActionGroupHeaderSet::shortTextCapacity);
        (void)set.ActionRetryDelay();
        (void)set.ActionRetryDelayIsAfterReboot();
        try {
            (void)set.ActionUIMetaData();
            (void)set.DravinCorrelation();
        } catch (const DebuggableException&) {
        }
    }
    return 0;
}
