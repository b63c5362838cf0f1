// Fuzz target: arbitrary bytes as a file read by the line loop. The first byte chooses the
// encoding the loop is told (UTF-8, UTF-16LE, UTF-32BE or ISO-8859-1; a byte-order mark in the
// file may override it), the second the buffer's size (8 to 64 bytes); the rest is the file.
// A lenient loop either refuses the bytes with ExpectedFileEncodingMismatch or delivers lines
// that are never empty, end only in CR, LF, CR LF or LF CR of the encoding in force, and whose
// texts with their endings put together are exactly the bytes behind the mark. A strict loop
// over the same file cuts the same lines; only its conversion of a line may fail.
#include "files/lineloop/FileLineLoop.h"

#include "foundation/text/charset/ICUResult.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// The file the bytes are written to: a memory file, reached through its /proc path.
const FileLocation& MemoryFile() {
    static const int descriptor = ::memfd_create("lines", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    static const FileLocation location(EncodingCast<UStringRef<UTF8>>(path.c_str()));
    return location;
}

void Write(const std::uint8_t* data, std::size_t size) {
    const int descriptor = ::open(MemoryFile().LibPath().begin(), O_WRONLY | O_TRUNC);
    Check(descriptor >= 0);
    Check(::write(descriptor, data, size) == static_cast<ssize_t>(size));
    ::close(descriptor);
}

std::string Bytes(UStringRef<IANANamedTextEncoding> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// CR and LF in the encodings a loop can end up reading.
struct Endings {
    const char* name;
    std::string cr;
    std::string lf;
};

const Endings endings[] = {
    {"UTF-8", "\r", "\n"},
    {"ISO-8859-1", "\r", "\n"},
    {"UTF-16LE", std::string("\r\0", 2), std::string("\n\0", 2)},
    {"UTF-16BE", std::string("\0\r", 2), std::string("\0\n", 2)},
    {"UTF-32LE", std::string("\r\0\0\0", 4), std::string("\n\0\0\0", 4)},
    {"UTF-32BE", std::string("\0\0\0\r", 4), std::string("\0\0\0\n", 4)},
};

void CheckEnding(const IANANamedTextEncoding& encoding, const std::string& ending) {
    for (const Endings& e : endings) {
        if (!(encoding == IANANamedTextEncoding(e.name))) continue;
        Check(ending.empty() || ending == e.cr || ending == e.lf || ending == e.cr + e.lf ||
              ending == e.lf + e.cr);
        return;
    }
    __builtin_trap();
}

struct Reading {
    std::vector<std::string> lines;
    std::uint64_t markLength = 0;
    bool refused = false;
};

Reading Read(const UnixPlatform::FileReadingPath& path, const char* encoding,
             std::size_t bufferSize, bool lenient, std::size_t fileSize) {
    Reading reading;
    std::vector<std::uint8_t> buffer(bufferSize);
    try {
        FileLineLoop loop(Data(buffer.data(), buffer.data() + buffer.size()),
                          IANANamedTextEncoding(encoding), lenient);
        loop.Start(path, 0);
        reading.markLength = loop.MarkLength();
        for (; !loop.Finished(); ++loop) {
            Check(reading.lines.size() <= fileSize);
            const std::string line = Bytes(loop.TextWithEnding());
            Check(!line.empty());
            CheckEnding(loop.Encoding(), Bytes(loop.Ending()));
            Check(loop.LineLength() == line.size());
            try {
                loop.TextWithoutEnding<UTF8>();
            } catch (const CharacterSetResult&) {
                Check(!lenient);
            }
            reading.lines.push_back(line);
        }
    } catch (const ExpectedFileEncodingMismatch&) {
        reading.refused = true;
    }
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const char* const encodings[] = {"UTF-8", "UTF-16LE", "UTF-32BE", "ISO-8859-1"};
    const char* encoding = encodings[data[0] % 4];
    const std::size_t bufferSize = 8 + data[1] % 57;
    const std::uint8_t* content = data + 2;
    const std::size_t contentSize = size - 2;
    Write(content, contentSize);
    const UnixPlatform::FileReadingPath path(MemoryFile(), false);

    const Reading lenient = Read(path, encoding, bufferSize, true, contentSize);
    if (!lenient.refused) {
        std::string joined;
        for (const std::string& line : lenient.lines)
            joined += line;
        Check(lenient.markLength <= contentSize);
        Check(joined == std::string(reinterpret_cast<const char*>(content) + lenient.markLength,
                                    contentSize - lenient.markLength));
    }
    const Reading strict = Read(path, encoding, bufferSize, false, contentSize);
    Check(strict.refused == lenient.refused);
    if (!strict.refused) Check(strict.lines == lenient.lines);
    return 0;
}
