// Encrypting a 100 MB report-like document for the test CA's encryption certificate with
// EncryptedFileWriter (AES-256-CBC, streamed in 64 KiB reads into a file), beside
// `openssl cms -encrypt -stream -binary -aes256` on the same file. The counters give the mean
// seconds of both, the ratio of their speeds (ours over openssl's: 1 is as fast, above 1
// faster), MB/s, and how far our peak resident memory rose over the whole run
// ("peak_growth_kB": flat when it stays far below the document's size).
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/encrypted/PKCS7Encryptor.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t documentSize = 100u << 20;

std::string CAFile(const std::string& name) {
    return std::string(ZEL_TEST_CA_DIR) + "/" + name;
}

// Varied result lines, every break CR LF: what a large report holds.
const benchtools::TemporaryInputFile& TheDocument() {
    static const benchtools::TemporaryInputFile file(
        "zel-encryption-bench", "document", [](std::ofstream& out) {
            std::uint64_t written = 0;
            for (std::uint64_t line = 0; written < documentSize; ++line) {
                const std::string text =
                    std::to_string(line * 2654435761u) + "=" +
                    std::string(line % 97, static_cast<char>('a' + line % 26)) + "\r\n";
                out << text;
                written += text.size();
            }
        });
    return file;
}

class FileOutput : public DataReceiver {
public:
    explicit FileOutput(const std::string& path) : path_(path) {}
    void Start() override { out_ = std::fopen(path_.c_str(), "wb"); }
    void Receive(ConstData bytes) override { std::fwrite(bytes.begin(), 1, bytes.Size(), out_); }
    void ReceiveEnd() override { std::fclose(out_); }
    using DataReceiver::Receive;

private:
    std::string path_;
    std::FILE* out_ = nullptr;
};

std::uint64_t EncryptTo(const std::string& path, X509* recipient) {
    FileOutput output(path);
    EncryptedFileWriter writer;
    DataReceiver& encrypting = writer(output, recipient, Crypto().EVP_aes_256_cbc());
    encrypting.Start();
    std::FILE* in = std::fopen(TheDocument().Path().c_str(), "rb");
    if (!in) throw std::runtime_error("cannot read the document");
    std::vector<std::uint8_t> block(64 * 1024);
    std::uint64_t total = 0;
    for (std::size_t read; (read = std::fread(block.data(), 1, block.size(), in)) > 0;) {
        encrypting.Receive(ConstData(block.data(), block.data() + read));
        total += read;
    }
    std::fclose(in);
    encrypting.ReceiveEnd();
    return total;
}

void Encrypt(benchmark::State& state) {
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    const AutoX509 recipient =
        ReadX509File(FileLocation(EncodingCast<UStringRef<UTF8>>(CAFile("encryption.pem"))));
    const std::string path = TheDocument().Path() + ".ours";
    const std::string command = "openssl cms -encrypt -stream -binary -aes256 -outform DER -in '" +
                                TheDocument().Path() + "' -out /dev/null '" +
                                CAFile("encryption.pem") + "'";
    const double before = benchtools::StatusKB("VmHWM:");
    benchtools::CompareWithCommand(state, "openssl", command,
                                   [&] { return EncryptTo(path, recipient.Get()); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(documentSize));
    state.counters["peak_growth_kB"] = benchtools::StatusKB("VmHWM:") - before;
}

} // namespace

BENCHMARK(Encrypt)->Unit(benchmark::kMillisecond)->Iterations(3);
