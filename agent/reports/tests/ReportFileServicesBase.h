// A base for test doubles of the report writer's services: the computer id 12345678, the host
// name "test-host", the report character set "UTF-8" that needs no conversion (a conversion that
// is asked for anyway goes through ClientTranscode, and so does the log of a failed one), and the
// crypto layer's envelope writers. A double overrides what its test needs.
#pragma once

#include "agent/reports/ReportFileServices.h"
#include "agent/settings/encodings/ClientTranscode.h"

#include <memory>
#include <string>

class ReportFileServicesBase : public ReportFileServices {
public:
    std::uint64_t ComputerId() override { return 12345678; }
    std::string ComputerName() override { return "test-host"; }
    std::string ReportSetName() override { return "UTF-8"; }
    bool RequiredForReportAndUTF8() override { return false; }
    CharacterSetResult UTF8ToReport(const UStringRef<UTF8>& text,
                                    AutoUString<IANANamedTextEncoding>& out) override {
        return ClientTranscode().UTF8ToReport(text, out);
    }
    void LogError(const CharacterSetResult& result) override { ClientTranscode().LogError(result); }
    std::unique_ptr<SignedDataWriter> MakeSignedDataWriter() override {
        return std::make_unique<SignedDataWriter>();
    }
    std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override {
        return std::make_unique<EncryptedFileWriter>();
    }
};
