// Boundaries and the multipart writer.
#include "foundation/formats/mime/MultipartWriter.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::string_view randomAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'()+_,./:=?";
static_assert(randomAlphabet.size() == 73);

constexpr std::size_t maximumBoundaryLength = 70;

bool AllowedInBoundary(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view(" '()+,-./:=?_").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

unsigned char BoundaryCharacter(unsigned long n) {
    return static_cast<unsigned char>(randomAlphabet[n % randomAlphabet.size()]);
}

void ValidateBoundary(ConstData text) {
    if (text.Size() < 1 || text.Size() > maximumBoundaryLength || text.end()[-1] == ' ')
        throw BadMultipartBoundary();
    if (!std::all_of(text.begin(), text.end(), AllowedInBoundary)) throw BadMultipartBoundary();
}

void MultipartBoundary::ChooseNewBoundary(ConstData text, bool random) {
    text_.assign(reinterpret_cast<const char*>(text.begin()),
                 std::min<std::size_t>(text.Size(), capacity));
    if (random) {
        if (!text_.empty() && text_.size() < capacity) text_.push_back(' ');
        const std::size_t count = std::min(randomLength, capacity - text_.size());
        std::array<unsigned char, randomLength> bytes{};
        // A boundary must not be guessable: without random bytes there is no boundary.
        if (count > 0 && Crypto().RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
            throw RAND_bytesFailed();
        for (std::size_t i = 0; i < count; ++i)
            text_.push_back(static_cast<char>(BoundaryCharacter(bytes[i])));
    }
    ValidateBoundary(ConstData(text_));
}

MultipartBoundaryReceiver& MultipartBoundaryWriter::operator()(ConstData boundary,
                                                               LineReceiver& output) {
    output_ = &output;
    delimiter_ = "--";
    delimiter_.append(reinterpret_cast<const char*>(boundary.begin()), boundary.Size());
    finalMarked_ = false;
    return *this;
}

LineReceiver& MultipartBoundaryWriter::Output() const {
    if (output_ == nullptr) throw StreamTargetNotSet();
    return *output_;
}

void MultipartBoundaryWriter::ReceiveBoundary(Range<std::uint64_t> range) {
    LineReceiver& output = Output();
    output.ReceiveLineBreak(range);
    output.Receive(ConstData(delimiter_));
    output.ReceiveLineBreak(range);
}

void MultipartBoundaryWriter::ReceiveFinalBoundary(Range<std::uint64_t> range) {
    // Once: the text is built again at the next binding.
    if (!finalMarked_) delimiter_.append("--");
    finalMarked_ = true;
    ReceiveBoundary(range);
}

MultipartBoundaryReceiver& MultipartPartValidator::operator()(MultipartBoundaryReceiver& target,
                                                              MultipartBoundary* boundary) {
    target_ = &target;
    boundary_ = boundary;
    return *this;
}

void MultipartPartValidator::Receive(ConstData text) {
    if (std::any_of(text.begin(), text.end(),
                    [](std::uint8_t c) { return c == '\r' || c == '\n'; }))
        throw LineContainsLineBreak();
    target_->Receive(text);
}

void MultipartPartValidator::ReceiveLineBreak(Range<std::uint64_t> range) {
    target_->ReceiveLineBreak(range);
}

void MultipartPartValidator::ReceiveBoundary(Range<std::uint64_t>) {
    if (boundary_ != nullptr) boundary_->ChooseNewBoundary(ConstData(), true);
    throw PartContainsPartBoundary();
}

void MultipartPartValidator::ReceiveFinalBoundary(Range<std::uint64_t> range) {
    ReceiveBoundary(range);
}

MultipartWriter::MultipartWriter() {
    boundary_.ChooseNewBoundary(ConstData(), true);
}

void MultipartWriter::SetBoundary(ConstData boundary) {
    boundary_.ChooseNewBoundary(boundary, false);
}

MultipartReceiver& MultipartWriter::operator()(LineReceiver& output) {
    writer_ = &boundaryWriter_(ConstData(boundary_.Text()), output);
    return *this;
}

void MultipartWriter::Start(std::uint64_t position) {
    if (writer_ == nullptr) throw StreamTargetNotSet();
    writer_->Start(position);
}

LineReceiver& MultipartWriter::StartPart(std::uint64_t position) {
    writer_->ReceiveBoundary({position, position});
    return contentWatcher_(boundary_.Text(), validator_(boundaryWriter_, &boundary_));
}

void MultipartWriter::ReceiveEnd(std::uint64_t position) {
    writer_->ReceiveFinalBoundary({position, position});
    writer_->ReceiveEnd(position);
}
