// Test doubles of the report writer's services: a fixed computer id, name and report character
// set, a scripted transcoding result, and envelope writers that stand in for the crypto layer's and
// wrap what they receive as "S(...)" (signing) and "E(...)" (encryption; it may fail at the end).
// ReportFolder sets up a storage folder with its data folder, pins the time zone and installs the
// services for one test.
#pragma once

#include "agent/reports/ReportFileServices.h"
#include "agent/reports/tests/ReportFileServicesBase.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ReportTest {

// Wraps the stream in `open`, `)`; used for both envelope doubles.
class WrappingWriter {
protected:
    explicit WrappingWriter(std::string_view open) : open_(open) {}
    DataReceiver& Out() const { return *out_; }
    void StartWrap() {
        out_->Start();
        out_->Receive(ConstData(std::string_view(open_)));
    }
    void EndWrap() {
        out_->Receive(ConstData(")"));
        out_->ReceiveEnd();
    }
    DataReceiver* out_ = nullptr;

private:
    std::string open_;
};

class SigningDouble : public SignedDataWriter, private WrappingWriter {
public:
    SigningDouble() : WrappingWriter("S(") {}
    DataReceiver& operator()(DataReceiver& out, X509*, EVP_PKEY*, const UStringRef<UTF8>& digest,
                             stack_st_X509*) override {
        out_ = &out;
        digestName.assign(reinterpret_cast<const char*>(digest.begin()), digest.SizeInUnits());
        return *this;
    }
    void Start() override { StartWrap(); }
    void Receive(ConstData bytes) override { Out().Receive(bytes); }
    void ReceiveEnd() override { EndWrap(); }
    using DataReceiver::Receive;
    std::string digestName;
};

// With `failAtEnd` set when the stream ends, the double fails there as the crypto library would,
// after it has written part of its envelope.
class EncryptingDouble : public EncryptedFileWriter, private WrappingWriter {
public:
    explicit EncryptingDouble(const bool* failAtEnd = nullptr)
        : WrappingWriter("E("), failAtEnd_(failAtEnd) {}
    DataReceiver& operator()(DataReceiver& out, X509*, const EVP_CIPHER* cipher) override {
        out_ = &out;
        this->cipher = cipher;
        return *this;
    }
    void Start() override { StartWrap(); }
    void Receive(ConstData bytes) override { Out().Receive(bytes); }
    void ReceiveEnd() override {
        if (failAtEnd_ && *failAtEnd_) throw BIOWriteFailed();
        EndWrap();
    }
    using DataReceiver::Receive;
    const EVP_CIPHER* cipher = nullptr;

private:
    const bool* failAtEnd_;
};

class FakeReportServices : public ReportFileServicesBase {
public:
    std::uint64_t ComputerId() override { return computerId; }
    std::string ComputerName() override { return computerName; }
    std::string ReportSetName() override { return setName; }
    bool RequiredForReportAndUTF8() override { return transcode; }
    CharacterSetResult UTF8ToReport(const UStringRef<UTF8>& text,
                                    AutoUString<IANANamedTextEncoding>& out) override {
        if (transcodeFails) return CharacterSetResult(ICUResult(U_INVALID_CHAR_FOUND));
        return ClientTranscode().UTF8ToReport(text, out);
    }
    void LogError(const CharacterSetResult& result) override { logged.push_back(result.Name()); }
    std::unique_ptr<SignedDataWriter> MakeSignedDataWriter() override {
        return std::make_unique<SigningDouble>();
    }
    std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override {
        return std::make_unique<EncryptingDouble>();
    }

    std::uint64_t computerId = 12345678;
    std::string computerName = "golden-host";
    std::string setName = "UTF-8";
    bool transcode = false;
    bool transcodeFails = false;
    std::vector<std::string> logged;
};

inline FileLocation Location(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A storage folder with its data folder, TZ pinned to one hour east of UTC without summer time,
// the fake services installed, and the epoch file "7" CR LF in the folder.
class ReportFolder {
public:
    ReportFolder() : zone_("TZ", "CET-1") {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(Location(folder.Path()));
        dataPath = EncodingCast<std::string>(StoragePath::GetDataLocation().PathRef());
        ::mkdir(dataPath.c_str(), 0700);
        epochPath = folder.WriteFile("ActionSiteEpoch.txt", "7\r\n");
        epoch = Location(epochPath);
        SetReportFileServices(&services);
    }
    ~ReportFolder() {
        SetReportFileServices(nullptr);
        StoragePath::Reset();
    }
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;

    std::string WorkFilePath() const { return dataPath + "/__report"; }

    Testing::TemporaryFolder folder;
    FakeReportServices services;
    std::string dataPath;
    std::string epochPath;
    FileLocation epoch;

private:
    Testing::ScopedEnvironment zone_;
};

} // namespace ReportTest
