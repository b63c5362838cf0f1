// Fuzz target: arbitrary bytes as a stored compressed file. The first byte chooses how the
// source hands out its bytes (in pieces of 1 to 64) and whether the compressed-file head is put
// in front of the rest, so that the fuzzer reaches the zlib data. The only failures allowed are
// the reader's own errors; reading whole and in pieces ends alike, with the same content, unless
// the byte limit stops one of them.
#include "agent/sites/gather/CompressedFileReader.h"
#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/compression/ZlibFilter.h"
#include "fuzz/targets/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Keeps inputs that expand enormously cheap; where the limit stops a read depends on the read
// sizes, so an outcome of "limit" is compared with nothing.
constexpr std::uint64_t byteLimit = 1 << 18;

// A reader over memory that hands out at most `piece` bytes per read.
class PieceReader : public DataReader {
public:
    PieceReader(ConstData bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
    void Reset() override { at_ = 0; }
    bool Finished() const override { return at_ == bytes_.Size(); }
    DataReader& operator>>(Buffer& window) override {
        const std::size_t count =
            std::min<std::size_t>({piece_, window.RoomSize(), bytes_.Size() - at_});
        window << ConstData(bytes_.begin() + at_, count);
        at_ += count;
        return *this;
    }
    using DataReader::operator>>;

private:
    ConstData bytes_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

std::string Outcome(ConstData stored, std::size_t piece, std::uint32_t window) {
    PieceReader source(stored, piece);
    std::string content;
    try {
        CompressedFileReader reader(source);
        reader.SetUntrustedByteLimit(byteLimit);
        std::string room(window, '\0');
        while (!reader.Finished()) {
            Buffer out(Data(room.data(), room.size()));
            reader >> out;
            content.append(room.data(), reinterpret_cast<char*>(out.Cursor()));
        }
        return "content " + content;
    } catch (const FileStartingBytesNotRecognized&) {
        return "signature";
    } catch (const NoMoreData&) {
        return "short";
    } catch (const ZlibException&) {
        return "zlib";
    } catch (const UntrustedByteLimitExceeded&) {
        return "limit";
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 64 + 1;
    std::string stored;
    if (data[0] & 0x80) {
        const ConstData signature = CompressedFileSignature();
        stored.assign(signature.begin(), signature.end());
        stored.append(4, '\0');
    }
    stored.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const ConstData bytes(stored.data(), stored.size());
    const std::string whole = Outcome(bytes, stored.size() + 1, 65536);
    const std::string inPieces = Outcome(bytes, piece, static_cast<std::uint32_t>(piece));
    if (whole != "limit" && inPieces != "limit") Fuzz::Require(whole == inPieces);
    return 0;
}
