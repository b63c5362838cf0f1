// Writing the container of an archive being prepared.
#include "agent/reports/archive/ArchiveContainerBuild.h"

void BuildArchiveFile(ArchiveWriter& writer, const ArchiveFolders& folders, bool sendAll,
                      const STDFileList& current, CpuBudget* budget,
                      const std::function<bool()>& stopRequested, Instant now) {
    writer.AddFile(folders.nextIndexTmp, U8("Index.txt"), now);
    for (std::uint32_t i = 0; i < current.Count(); ++i) {
        if (budget) budget->Balance();
        const STDFileItem& item = current[i];
        const UStringRef<UTF8> name = item.Name().NameURef();
        const FileLocation fresh = folders.next.Child(name);
        const FileLocation kept = folders.last.Child(name);
        if (HoldsEntry(fresh, false)) {
            writer.AddFile(fresh, name, item.Modified());
        } else if (sendAll && HoldsEntry(kept, false)) {
            writer.AddFile(kept, name, item.Modified());
        }
        if (stopRequested()) throw ArchiveManagerAbort();
    }
    writer.End();
}
