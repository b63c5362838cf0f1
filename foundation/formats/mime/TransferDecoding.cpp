#include "foundation/formats/mime/TransferDecoding.h"

#include <array>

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
    return flattener_(LineFlattener::crlf, target);
}
