// Fuzz target: arbitrary bytes as a site file list read without a signature policy. The first
// byte chooses how the rest arrives: whole (0, and every value above 16) or in pieces of 1 to 16
// bytes. A read either fails with an error of the format, delivering nothing, or delivers
// exactly one Start, the entries and one ReceiveEnd.
#include "agent/sites/filelist/FileListReader.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "fuzz/targets/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

class CountingReceiver : public FileListReceiver {
public:
    void Start(const FileListHeaderSet&) override { ++starts; }
    void ReceiveFileListEntry(const STDFileItem&) override {
        Fuzz::Require(starts == 1 && ends == 0);
        ++entries;
    }
    void ReceiveEnd() override { ++ends; }

    int starts = 0;
    int ends = 0;
    int entries = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] >= 1 && data[0] <= 16 ? data[0] : size;
    const ConstData file(data + 1, data + size);
    CountingReceiver receiver;
    MultipartFileListMaker maker(nullptr);
    FileListByteInput input(maker(receiver));
    try {
        DataReceiver& bytes = input.Input();
        bytes.Start();
        for (const std::uint8_t* at = file.begin(); at != file.end();) {
            const std::size_t count = std::min<std::size_t>(piece, file.end() - at);
            bytes.Receive(ConstData(at, at + count));
            at += count;
        }
        bytes.ReceiveEnd();
        Fuzz::Require(receiver.starts == 1 && receiver.ends == 1);
    } catch (const DebuggableException&) {
        Fuzz::Require(receiver.starts == 0 && receiver.entries == 0 && receiver.ends == 0);
    }
    return 0;
}
