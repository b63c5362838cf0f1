// Fuzz target: arbitrary bytes as an archive container unpacked into a folder. The first byte
// chooses the form: bit 0 wraps the rest in the compressed-file form through the writer (so the
// fuzzer reaches the entries inside it), bit 1 puts the compressed-file head in front of the rest
// as it is (so it reaches the zlib data); otherwise the rest is read as a plain container. The
// only failures allowed are the container's own errors (a name holding a zero byte among them),
// the end of the data, the byte limit and file errors, and nothing is ever created beside the
// target folder.
#include "agent/reports/archive/ArchiveWriter.h"
#include "agent/sites/gather/CompressedFileReader.h"
#include "agent/sites/gather/CompressedFileWriter.h"
#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/compression/ZlibFilter.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// Keeps inputs that expand enormously cheap.
constexpr std::uint64_t byteLimit = 1 << 20;

std::string Container(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        std::string out;
        StringReceiver receiver(out);
        CompressedFileWriter writer;
        StartReceiveAndEnd(writer(receiver), ConstData(std::string_view(rest)));
        return out;
    }
    if (data[0] & 2) return Fuzz::Text(CompressedFileSignature()) + std::string(4, '\0') + rest;
    return rest;
}

// The scratch folder holds the target folder and nothing else, for the whole run.
struct Setting {
    Setting() : scratch("archive-reader-fuzz", "unused") { target = scratch.path + "/target"; }
    ~Setting() { std::filesystem::remove_all(target); }
    Fuzz::ScratchFolder scratch;
    std::string target;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setting setting;
    std::filesystem::remove_all(setting.target);
    Fuzz::Require(::mkdir(setting.target.c_str(), 0700) == 0);
    const std::string container = Container(data, size);
    try {
        ConstDataReader reader{ConstData(std::string_view(container))};
        ReadArchive(reader, FileLocation(StdToUTF8Ref(setting.target)), byteLimit);
    } catch (const FormatError&) {
    } catch (const ArchiveEntryNameError&) {
    } catch (const NoMoreData&) {
    } catch (const UntrustedByteLimitExceeded&) {
    } catch (const ZlibException&) {
    } catch (const FileIOError&) {
    } catch (const BadFileNameError&) {
    }
    for (const auto& entry : std::filesystem::directory_iterator(setting.scratch.path)) {
        Fuzz::Require(entry.path().string() == setting.target);
    }
    return 0;
}
