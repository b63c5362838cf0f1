// Reading and verifying a signed site file list of 10,000 entries, as site synchronisation does:
// the list plain and in the compressed-file form, read under the file list signature policy of
// a masthead signed by the test CA's owner; "items_per_second" counts entries. Beside it, the
// crypto library's command-line tool verifies the same signature (`openssl smime -verify`, after
// `pigz -dz` for the compressed form) without reading the entries: "ratio" is the speed of ours
// over the tool's (above 1 faster).
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/filelist/FileListReader.h"
#include "agent/sites/filelist/FileListSignaturePolicy.h"
#include "agent/sites/masthead/MastheadPartLocator.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/compression/ZlibFilter.h"
#include "foundation/core/textview/StdTextViews.h"

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// Used three times: as the number of entries written, as the count a read must reach, and as the
// items per iteration in the reported rate, so the three agree when it changes.
constexpr int entryCount = 10000;

// Two digits stand for each byte, so 20 bytes give 40 digits and 32 give 64. The generator is
// taken by reference, and the draws made here move the caller's sequence on.
std::string Hex(std::mt19937_64& random, int bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < bytes * 2; ++i)
        text.push_back(digits[random() % 16]);
    return text;
}

// A list of a site with entries named as content files are.
std::string ListText() {
    // The seed is fixed so that repeated runs of a build read the same list and their times can be
    // compared.
    std::mt19937_64 random(59);
    std::string text = "Content-Type: multipart/x-directory2; boundary=\"ENTRY-BOUNDARY\"\n"
                       "version: 812\nsource-versions: 812\nfullsiteurl: http://relay/full\n"
                       "sitediffbaseurl: http://relay/diff/\nsitedifflist: 1111011\n"
                       "sitedisplayname: Bench Site\n\n";
    for (int i = 0; i < entryCount; ++i) {
        // The index after the random number keeps names distinct when two draws coincide: entries
        // 4 and 9 that both draw 77 become "Message 77-4.zqv" and "Message 77-9.zqv".
        const std::string name =
            "Message " + std::to_string(random() % 1000000) + "-" + std::to_string(i) + ".zqv";
        // The digests are random digits, not hashes of any content; nothing here fetches the URLs.
        // The creation version is 1 plus a remainder below 812, so it lies in 1 to 812 and does
        // not exceed the version in the list's header.
        text +=
            "--ENTRY-BOUNDARY\nContent-Type: text/plain\n\nURL: http://relay/site/" +
            std::to_string(i) + "\nNAME: " + name + "\nUTF8NAME: " + name +
            "\nSIZE: " + std::to_string(random() % 100000) +
            "\nTYPE: FILE\nMODIFIED: Tue, 01 Jan 2002 00:00:00 +0000\nHASH: " + Hex(random, 20) +
            "\nHASHINFO: sha256," + Hex(random, 32) +
            "\ncreation-versions: " + std::to_string(1 + random() % 812) + "\n";
    }
    return text + "--ENTRY-BOUNDARY--\n";
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream closes on return, so the content has been handed to the system before a shell command
// opens the path.
void WriteWhole(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string CA(const std::string& file) {
    return std::string(ZEL_TEST_CA_DIR) + "/" + file;
}

// Signs `input` as the owner into `output`; false when the tool fails.
bool Sign(const std::string& input, const std::string& output) {
    // The registrar's certificate travels inside the signature because the verifying command is
    // given only the root, and needs the link between root and owner to build the chain.
    const std::string command = std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -in '" + input +
                                "' -signer '" + CA("owner.pem") + "' -inkey '" + CA("owner.key") +
                                "' -certfile '" + CA("registrar.pem") + "' -out '" + output + "'";
    return std::system(command.c_str()) == 0;
}

// Keeps nothing but the count, so the measured time is that of the reader and not of storing
// entries.
class Counter : public FileListReceiver {
public:
    void Start(const FileListHeaderSet&) override {}
    void ReceiveFileListEntry(const STDFileItem&) override { ++entries; }
    void ReceiveEnd() override {}
    int entries = 0;
};

void ReadSignedList(benchmark::State& state, bool compressed) {
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    benchtools::BenchFolder folder("zelbench-filelist");
    const std::string list = folder.Path() + "/list";
    const std::string signedList = folder.Path() + "/list.signed";
    const std::string masthead = folder.Path() + "/masthead";
    WriteWhole(list, ListText());
    WriteWhole(folder.Path() + "/masthead.entity",
               "Content-Type: multipart/related; type=\"application/x-Dravin-Site-Masthead\"; "
               "boundary=\"P\"\nx-dravin-site-gather-url: "
               "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite\n"
               "x-dravin-site-name: actionsite\norganization: ZEL Test Organization\n\n"
               "--P\nContent-Type: text/plain\n\nBench.\n--P--\n");
    // Both signatures come from the same owner key, which ties the list to the masthead whose keys
    // are used below.
    if (!Sign(list, signedList) || !Sign(folder.Path() + "/masthead.entity", masthead)) {
        state.SkipWithError("signing failed");
        return;
    }
    std::string file = signedList;
    std::string toolCommand = std::string(ZEL_OPENSSL) + " smime -verify -CAfile '" +
                              CA("root.pem") + "' -in '" + signedList +
                              "' -out /dev/null 2>/dev/null";
    if (compressed) {
        file = signedList + ".sc";
        const ConstData signature = CompressedFileSignature();
        // The compressed form is the format's signature, four zero bytes, then the compressed
        // signed list.
        WriteWhole(file, std::string(signature.begin(), signature.end()) + std::string(4, '\0') +
                             Compress(ConstData(ReadWhole(signedList))));
        // pigz gets the same compressed data without that prefix, as a bare zlib stream.
        WriteWhole(signedList + ".zz", Compress(ConstData(ReadWhole(signedList))));
        // With no -in, openssl reads the decompressed message from the pipe.
        toolCommand = "pigz -dz -c '" + signedList + ".zz' | " + std::string(ZEL_OPENSSL) +
                      " smime -verify -CAfile '" + CA("root.pem") + "' -out /dev/null 2>/dev/null";
    }

    MastheadHeaderSet headers;
    MastheadHeaderSetMaker headerMaker;
    MastheadSignaturePolicy mastheadPolicy;
    SignatureSet keys;
    MastheadPartLocator locator;
    MastheadPartSet parts;
    // Must come before SetKeys, which passes on the keys gathered here. It runs once, outside the
    // timed part.
    ReadMasthead(FileLocation(StdToUTF8Ref(masthead)), headerMaker(headers, 2), locator(parts),
                 keys, mastheadPolicy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
    FileListSignaturePolicy policy(true, 0, false, false, "");
    policy.SetKeys(keys);
    const FileLocation location(StdToUTF8Ref(file));
    benchtools::CompareWithCommand(state, "openssl", toolCommand, [&] {
        Counter counter;
        ReadFileList(location, counter, policy, nullptr, nullptr);
        // A short read would look fast, so a count other than 10,000 ends the program instead of
        // being reported.
        if (counter.entries != entryCount) std::abort();
        return counter.entries;
    });
    state.SetItemsProcessed(state.iterations() * entryCount);
}

} // namespace

static void BM_SignedFileListPlain(benchmark::State& state) {
    ReadSignedList(state, false);
}

static void BM_SignedFileListCompressed(benchmark::State& state) {
    ReadSignedList(state, true);
}

// A fixed iteration count spares the library its trial runs, which would each generate and sign
// the list again.
BENCHMARK(BM_SignedFileListPlain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SignedFileListCompressed)->Unit(benchmark::kMillisecond)->Iterations(5);
