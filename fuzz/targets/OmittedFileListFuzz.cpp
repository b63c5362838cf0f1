// Fuzz target: arbitrary bytes as a site's omitted-file list. The bytes are written as the list's
// file in a folder of this process and loaded under the stamp 1 (the seeds use it). Loading never
// throws and never writes; the names it keeps are then saved and loaded again, which must give
// the same names (a name too long to be written makes the save fail instead).
#include "agent/sites/filelist/OmittedFileList.h"

#include "foundation/core/textview/StdTextViews.h"

#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Fuzz::Require;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::ScratchFolder folder("omitted-list-fuzz", "__OmittedFileList");
    const std::string input(reinterpret_cast<const char*>(data), size);
    folder.Write(data, size);
    const FileLocation location(StdToUTF8Ref(folder.path));
    OmittedFileList list(location);
    list.Load(1);
    Require(!list.Changed());
    Require(ReadAll(folder.file) == input);
    if (list.Names().empty()) return 0;

    OmittedFileList copy(location);
    for (const std::string& name : list.Names())
        copy.AddOmittedFile(FileName(StdToUTF8Ref(name)));
    // A record may hold 1023 bytes without a terminator: read, but too long to be written again.
    bool writable = true;
    for (const std::string& name : list.Names())
        writable = writable && name.size() < 1023;
    Require(copy.Save(1) == writable);
    if (!writable) return 0;
    OmittedFileList again(location);
    again.Load(1);
    Require(again.Names() == list.Names());
    return 0;
}
