// Fuzz target: arbitrary bytes as a site's omitted-file list. The bytes are written as the list's
// file in a folder of this process and loaded under the stamp 1 (the seeds use it). Loading never
// throws and never writes; the names it keeps are then saved and loaded again, which must give
// the same names (a name too long to be written makes the save fail instead).
#include "agent/sites/filelist/OmittedFileList.h"

#include "foundation/core/textview/StdTextViews.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// A folder of this process, removed with its file at exit.
class OmittedScratchFolder {
public:
    OmittedScratchFolder() {
        std::string pattern = "/tmp/omitted-list-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        path = pattern;
    }
    ~OmittedScratchFolder() {
        ::unlink(File().c_str());
        ::rmdir(path.c_str());
    }
    OmittedScratchFolder(const OmittedScratchFolder&) = delete;
    OmittedScratchFolder& operator=(const OmittedScratchFolder&) = delete;

    std::string File() const { return path + "/__OmittedFileList"; }
    std::string path;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static OmittedScratchFolder folder;
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(folder.File(), std::ios::binary | std::ios::trunc);
        out << input;
    }
    const FileLocation location(StdToUTF8Ref(folder.path));
    OmittedFileList list(location);
    list.Load(1);
    Require(!list.Changed());
    Require(ReadAll(folder.File()) == input);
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
