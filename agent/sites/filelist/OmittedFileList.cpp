// The omitted-file list: its set of names and the reading and writing of its file.
#include "agent/sites/filelist/OmittedFileList.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"

#include <array>
#include <exception>

namespace {

// Keeps a set of file names as raw bytes and carries it between memory and disk. Load and Save are
// mirror images: both go through the two opening texts, the stamp, the count and the names in that
// order, so a change to one needs the same change in the other. The changed flag links them:
// adding a name sets it, Load and a successful Save clear it, and Save writes only while it is
// set.
std::string NameBytes(const FileName& name) {
    const UStringRef<Binary8Bit> bytes = name.NameBinaryRef();
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.SizeInUnits());
}

std::string RecordText(DataReader& in) {
    const AutoUString<UTF8> text = ReadUTF8File(in);
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

template <std::size_t N>
std::uint64_t ReadBigEndian(DataReader& in) {
    std::array<std::uint8_t, N> bytes{};
    in >> Data(bytes.data(), bytes.size());
    std::uint64_t value = 0;
    // The first byte ends up highest: 00 00 01 02 gives 1, then 1 * 256 + 2 = 258.
    for (const std::uint8_t byte : bytes)
        value = value << 8 | byte;
    return value;
}

template <std::size_t N>
void WriteBigEndian(DataWriter& out, std::uint64_t value) {
    std::array<std::uint8_t, N> bytes{};
    // The lowest byte goes into the last place, so 258 with N = 4 becomes 00 00 01 02. Bits above
    // the N bytes are dropped.
    for (std::size_t i = 0; i < N; ++i)
        bytes[N - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    out << ConstData(bytes.data(), bytes.size());
}

} // namespace

OmittedFileList::OmittedFileList(const FileLocation& dataFolder)
    : location_(dataFolder.Child(U8("__OmittedFileList"))) {}

bool OmittedFileList::IsOmittedFile(const FileName& name) const {
    return names_.count(NameBytes(name)) != 0;
}

void OmittedFileList::AddOmittedFile(const FileName& name) {
    names_.insert(NameBytes(name));
    changed_ = true;
}

void OmittedFileList::Load(std::uint64_t stamp) {
    names_.clear();
    try {
        const FileReadingPath path(location_, false);
        FileReader reader(path, 0);
        // Each operand reads the next field, so their order is the file's order, and the first
        // mismatch stops the reading before any name is taken.
        if (RecordText(reader) == omittedFilesMagic && RecordText(reader) == omittedFilesVersion &&
            ReadBigEndian<8>(reader) == stamp) {
            // Names go into the set one by one: a count of 5 in a file cut after the third name
            // leaves three names.
            for (std::uint64_t count = ReadBigEndian<4>(reader); count != 0; --count)
                names_.insert(RecordText(reader));
        }
    } catch (const std::exception&) {
        // No file, or a file cut short or broken: keep what was read.
    }
    // This also runs after a failed read, so a Save that follows writes nothing until a name is
    // added.
    changed_ = false;
}

bool OmittedFileList::Save(std::uint64_t stamp) {
    // The stamp is not looked at here: an unchanged list is not rewritten, whatever stamp is
    // passed.
    if (!changed_) return true;
    try {
        UnixPlatform::FileReplacement replacement(location_);
        UnixPlatform::FileWriter file(replacement.Path(), 0);
        PlatformFileDataWriter writer(file);
        WriteUTF8File(U8(omittedFilesMagic), writer);
        WriteUTF8File(U8(omittedFilesVersion), writer);
        WriteBigEndian<8>(writer, stamp);
        // The count must stand before the names, since Load uses it to know how many records to
        // read.
        WriteBigEndian<4>(writer, names_.size());
        for (const std::string& name : names_)
            WriteUTF8File(StdToUTF8Ref(name), writer);
        // Committing comes after the last record, so an exception in any earlier write skips it
        // and the old file is not replaced.
        replacement.Commit();
    } catch (const std::exception&) {
        // The old file stays whole; the list stays changed so that the next save tries again.
        return false;
    }
    changed_ = false;
    return true;
}
