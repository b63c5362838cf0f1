// Signing and verifying a 100 MB document as a multipart/signed message with a detached PKCS#7
// signature (the test CA's owner key, SHA-256), beside `openssl smime -sign -binary` and
// `openssl smime -verify -binary -noverify` on the same files. Ours streams the document in 64 KiB
// reads through PKCS7Signer into a file, and the message back through the verifying reader; the
// counters give the mean seconds of both, the ratio of their speeds (ours over openssl's: 1 is as
// fast, above 1 faster), MB/s, and how far our peak resident memory rose over the whole run
// ("peak_growth_kB": flat when it stays far below the document's size).
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/crypto/envelopes/signing/PKCS7Signer.h"
#include "agent/crypto/keys/Keys.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"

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

// A report-like entity of 100 MB: header lines, then varied lines of text, every break CR LF.
const benchtools::TemporaryInputFile& TheDocument() {
    static const benchtools::TemporaryInputFile file(
        "zel-signing-bench", "document", [](std::ofstream& out) {
            out << "Content-Type: text/plain; charset=UTF-8\r\n\r\n";
            std::uint64_t written = 0;
            for (std::uint64_t line = 0; written < documentSize; ++line) {
                const std::string text =
                    "result " + std::to_string(line * 2654435761u) + ": " +
                    std::string(line % 113, static_cast<char>('a' + line % 26)) + "\r\n";
                out << text;
                written += text.size();
            }
        });
    return file;
}

struct Signer {
    Signer() {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        certificate =
            ReadX509File(FileLocation(EncodingCast<UStringRef<UTF8>>(CAFile("owner.pem"))));
        std::ifstream in(CAFile("owner.key"), std::ios::binary);
        const std::string pem{std::istreambuf_iterator<char>(in), {}};
        AutoBIO bio = NewBIO(ConstData(pem.data(), pem.size()));
        key = ReadPrivateKey(bio.Get(), ConstData());
    }
    AutoX509 certificate;
    AutoEVP_PKEY key;
};

const Signer& TheSigner() {
    static const Signer signer;
    return signer;
}

// Writes the bytes it is given to a file.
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

template <class Piece>
void ReadFileInPieces(const std::string& path, Piece piece) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::uint8_t> block(64 * 1024);
    for (std::size_t read; (read = std::fread(block.data(), 1, block.size(), in)) > 0;)
        piece(ConstData(block.data(), block.data() + read));
    std::fclose(in);
}

std::string SignTo(const std::string& path) {
    const Signer& signer = TheSigner();
    FileOutput output(path);
    PKCS7Signer writer;
    DataReceiver& signing = writer(output, signer.certificate.Get(), signer.key.Get(),
                                   EncodingCast<UStringRef<UTF8>>("sha256"), nullptr);
    signing.Start();
    ReadFileInPieces(TheDocument().Path(), [&](ConstData piece) { signing.Receive(piece); });
    signing.ReceiveEnd();
    return writer.Boundary();
}

const std::string& TheMessage() {
    static const std::string path = TheDocument().Path() + ".signed";
    static const bool made = (SignTo(path), true);
    (void)made;
    return path;
}

std::string SignCommand() {
    return "openssl smime -sign -binary -md sha256 -in '" + TheDocument().Path() + "' -signer '" +
           CAFile("owner.pem") + "' -inkey '" + CAFile("owner.key") + "' -out /dev/null";
}

void Sign(benchmark::State& state) {
    const double before = benchtools::StatusKB("VmHWM:");
    const std::string path = TheDocument().Path() + ".ours";
    benchtools::CompareWithCommand(state, "openssl", SignCommand(), [&] { return SignTo(path); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(documentSize));
    state.counters["peak_growth_kB"] = benchtools::StatusKB("VmHWM:") - before;
}

void Verify(benchmark::State& state) {
    const std::string& message = TheMessage();
    const double before = benchtools::StatusKB("VmHWM:");
    const std::string command =
        "openssl smime -verify -binary -noverify -in '" + message + "' -out /dev/null 2>/dev/null";
    benchtools::CompareWithCommand(state, "openssl", command, [&] {
        SignatureSet signatures;
        SignedMessageMaker reader;
        MessageMaker document(reader(IgnoreLineReceiver::Instance(), signatures));
        LineMaker lines(document);
        lines.Start();
        ReadFileInPieces(message, [&](ConstData piece) { lines.Receive(piece); });
        lines.ReceiveEnd();
        if (signatures.VerifiedSignerCount() != 1) throw std::runtime_error("no verified signer");
        return signatures.VerifiedSignerCount();
    });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(documentSize));
    state.counters["peak_growth_kB"] = benchtools::StatusKB("VmHWM:") - before;
}

} // namespace

BENCHMARK(Sign)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Verify)->Unit(benchmark::kMillisecond)->Iterations(3);
