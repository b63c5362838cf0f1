// Fuzz target: arbitrary bytes read as the relay's upload result header. Reading never fails;
// an accepted header begins with "Success=" in any letter case and holds nothing after it but
// three decimal numbers and two commas; writing the three numbers back gives a header read the
// same; a header that is not accepted says why in a way that fits its text.
#include "agent/main/upload/UploadManager.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string header(reinterpret_cast<const char*>(data), size);
    const UploadResult result = ParseUploadResultHeader(header);
    bool successAnyCase = size >= 8;
    for (std::size_t i = 0; i < 8 && successAnyCase; ++i) {
        const char c = header[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        successAnyCase = lower == "success="[i];
    }
    if (!successAnyCase) {
        Fuzz::Require(result.status == UploadResult::Status::NotSuccess);
        return 0;
    }
    const std::string rest = header.substr(8);
    const auto commas = rest.find(',');
    switch (result.status) {
    case UploadResult::Status::NotSuccess:
        Fuzz::Require(false);
        break;
    case UploadResult::Status::FirstCommaMissing:
        Fuzz::Require(commas == std::string::npos);
        break;
    case UploadResult::Status::SecondCommaMissing:
        Fuzz::Require(commas != std::string::npos &&
                      rest.find(',', commas + 1) == std::string::npos);
        break;
    case UploadResult::Status::BadNumber:
        Fuzz::Require(commas != std::string::npos &&
                      rest.find(',', commas + 1) != std::string::npos);
        break;
    case UploadResult::Status::Ok: {
        for (const char c : rest)
            Fuzz::Require((c >= '0' && c <= '9') || c == ',');
        const std::string again = "Success=" + std::to_string(result.held) + "," +
                                  std::to_string(result.rate) + "," + std::to_string(result.limit);
        const UploadResult reread = ParseUploadResultHeader(again);
        Fuzz::Require(reread.status == UploadResult::Status::Ok && reread.held == result.held &&
                      reread.rate == result.rate && reread.limit == result.limit);
        break;
    }
    }
    return 0;
}
