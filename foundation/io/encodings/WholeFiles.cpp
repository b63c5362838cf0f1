// Reading whole files chunk by chunk through the file layer's reading loop, and writing whole
// files through its writer.
#include "foundation/io/encodings/WholeFiles.h"

#include "foundation/io/encodings/EncodingNames.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <vector>

namespace {

// 64 KiB and a little: the chunks of a whole-file read.
constexpr std::size_t chunkSize = 65568;

template <class E>
ConstData BytesOf(const UStringRef<E>& text) {
    static_assert(sizeof(typename E::Unit) == 1);
    return ConstData(text.begin(), text.SizeInUnits());
}

} // namespace

AutoUString<UTF8> ReadFileIntoUString(const FileLocation& location,
                                      const IANANamedTextEncoding& encoding) {
    const FileReadingPath path(location, false);
    std::vector<std::uint8_t> block(chunkSize);
    FileReadingLoop loop(Data(block.data(), block.size()), path, 0);
    if (!loop.Unfinished()) return {};
    const UStringRef<IANANamedTextEncoding> first = BomEater(*loop, encoding);
    AutoUString<IANANamedTextEncoding> text = MakeUString(first);
    for (++loop; loop.Unfinished(); ++loop) {
        const ConstData chunk = *loop;
        text += UStringRef<IANANamedTextEncoding>(first.Encoding(), chunk.begin(), chunk.end());
    }
    // Malformed bytes are substituted too, not only characters the set cannot map.
    const CharacterSet set(text.Encoding().Name(), CharacterSet::Substitute, false);
    AutoUString<UTF8> converted;
    const CharacterSetResult result = set.ConvertToUTF8(text.Ref(), converted);
    if (result.IsFailure()) throw result;
    return converted;
}

std::string ReadFileIntoString(const FileLocation& location,
                               const IANANamedTextEncoding& encoding) {
    const AutoUString<UTF8> text = ReadFileIntoUString(location, encoding);
    return EncodingCast<std::string>(Transcode<Local8Bit, UTF8>(text.Ref()).Ref());
}

std::string ReadFileIntoRawString(const FileLocation& location) {
    const FileReadingPath path(location, false);
    std::vector<std::uint8_t> block(chunkSize);
    std::string bytes;
    for (FileReadingLoop loop(Data(block.data(), block.size()), path, 0); loop.Unfinished(); ++loop)
        bytes.append(reinterpret_cast<const char*>((*loop).begin()), (*loop).Size());
    return bytes;
}

void WriteConstDataToFilePath(ConstData bytes, FileWritingPath& path) {
    UnixPlatform::FileWriter(path, 0) << bytes;
    path.Close();
}

void WriteConstDataToFile(ConstData bytes, const FileLocation& location) {
    FileWritingPath path;
    path.OpenNewOrAsNew(location);
    WriteConstDataToFilePath(bytes, path);
}

void WriteStringToFile(const std::string& bytes, FileWritingPath& path) {
    WriteConstDataToFilePath(ConstData(bytes), path);
}

void WriteStringToFile(const std::string& bytes, const FileLocation& location) {
    WriteConstDataToFile(ConstData(bytes), location);
}

void WriteUStringToFile(const UStringRef<UTF8>& text, FileWritingPath& path) {
    WriteConstDataToFilePath(BytesOf(text), path);
}

void WriteUStringToFile(const UStringRef<UTF8>& text, const FileLocation& location) {
    WriteConstDataToFile(BytesOf(text), location);
}

void WriteLStringToFile(const UStringRef<Local8Bit>& text, FileWritingPath& path) {
    WriteConstDataToFilePath(BytesOf(text), path);
}

void WriteLStringToFile(const UStringRef<Local8Bit>& text, const FileLocation& location) {
    WriteConstDataToFile(BytesOf(text), location);
}

void WriteNStringToFile(const UStringRef<IANANamedTextEncoding>& text, FileWritingPath& path) {
    WriteConstDataToFilePath(BytesOf(text), path);
}

void WriteNStringToFile(const UStringRef<IANANamedTextEncoding>& text,
                        const FileLocation& location) {
    WriteConstDataToFile(BytesOf(text), location);
}
