#include "foundation/formats/mime/TransferDecoding.h"

#include <array>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

void Base64DecodingDataMaker::Start(std::uint64_t) {
    decoder_ = Base64Decoder();
    target_->Start();
}

void Base64DecodingDataMaker::Receive(ConstData text) {
    ConstBuffer in(text);
    std::array<std::uint8_t, 80> chunk{};
    while (!in.IsEmpty()) {
        Buffer out(Data(chunk.data(), chunk.size()));
        decoder_(in, out);
        const auto written = static_cast<std::uint32_t>(out.Cursor() - chunk.data());
        if (written > 0) target_->Receive(ConstData(chunk.data(), written));
    }
}

void Base64DecodingDataMaker::ReceiveEnd(std::uint64_t) {
    target_->ReceiveEnd();
}

LineReceiver& TransferDecodingDataMaker::operator()(std::string_view encoding,
                                                    DataReceiver& target) {
    if (encoding == "base64") return base64_(target);
    if (encoding == "quoted-printable")
        return quotedPrintable_(flattener_(LineFlattener::crlf, target));
    return flattener_(LineFlattener::crlf, target);
}

void QuotedPrintableLineMaker::Start(std::uint64_t position) {
    partial_.clear();
    white_.clear();
    target_->Start(position);
}

void QuotedPrintableLineMaker::Pass(std::string_view bytes) {
    if (!bytes.empty()) target_->Receive(ConstData(bytes));
}

void QuotedPrintableLineMaker::PassPartial() {
    Pass(partial_);
    partial_.clear();
}

void QuotedPrintableLineMaker::Receive(ConstData text) {
    const std::string_view piece(reinterpret_cast<const char*>(text.begin()), text.Size());
    std::size_t t = piece.size();
    while (t > 0 && IsBlank(piece[t - 1]))
        --t;
    if (t > 0) {
        if (!white_.empty()) {
            PassPartial();
            Pass(white_);
            white_.clear();
        }
        Decode(piece.substr(0, t));
    }
    const std::string_view trailing = piece.substr(t);
    white_.append(
        trailing.substr(0, whiteSpaceCapacity - std::min(whiteSpaceCapacity, white_.size())));
}

void QuotedPrintableLineMaker::Decode(std::string_view text) {
    if (!partial_.empty()) {
        const std::size_t needed = 3 - partial_.size();
        const std::string candidate = partial_ + std::string(text.substr(0, needed));
        bool hex = true;
        for (std::size_t i = 1; i < candidate.size(); ++i)
            hex = hex && HexValue(candidate[i]) >= 0;
        if (hex && candidate.size() < 3) {
            partial_ = candidate;
            return;
        }
        if (hex) {
            const char byte =
                static_cast<char>(HexValue(candidate[1]) * 16 + HexValue(candidate[2]));
            partial_.clear();
            Pass(std::string_view(&byte, 1));
            text.remove_prefix(needed);
        } else {
            PassPartial();
        }
    }
    // A partial escape at the end waits for the next piece.
    if (!text.empty() && text.back() == '=') {
        partial_ = "=";
        text.remove_suffix(1);
    } else if (text.size() >= 2 && text[text.size() - 2] == '=' && HexValue(text.back()) >= 0) {
        partial_ = std::string(text.substr(text.size() - 2));
        text.remove_suffix(2);
    }
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=' || i + 2 >= text.size() || HexValue(text[i + 1]) < 0 ||
            HexValue(text[i + 2]) < 0)
            continue;
        Pass(text.substr(run, i - run));
        const char byte = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        Pass(std::string_view(&byte, 1));
        run = i + 3;
        i += 2;
    }
    Pass(text.substr(run));
}

void QuotedPrintableLineMaker::ReceiveLineBreak(Range<std::uint64_t> range) {
    white_.clear();
    if (partial_ == "=") {
        partial_.clear();
        return;
    }
    PassPartial();
    target_->ReceiveLineBreak(range);
}

void QuotedPrintableLineMaker::ReceiveEnd(std::uint64_t position) {
    PassPartial();
    white_.clear();
    target_->ReceiveEnd(position);
}
