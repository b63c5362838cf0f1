// The revocation store: which CRLs it accepts and replaces, which certificates they revoke
// directly (by the signer's key, not by name) and indirectly (through the policy), and the
// persistent file: loaded and stored with the same answers, a damaged file refused without loss,
// one consistent snapshot however Add races with the writing, and a second process that reads
// the file while it is rewritten.
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/revocations/ComputerIndirectRevocation.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/crls/CRLFiles.h"
#include "agent/crypto/crls/tests/CRLTestSupport.h"
#include "agent/crypto/extensions/ProductExtensions.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

using namespace CRLTesting;
using StoreTesting::At;
using StoreTesting::CAcertificate;
using Testing::TemporaryFolder;

namespace {

// A stack of the test CA's certificates of these roles.
AutoX509Stack Certificates(std::initializer_list<const char*> roles) {
    AutoX509Stack stack = CreateX509Stack();
    for (const char* role : roles)
        PushX509(stack, CAcertificate(role).Get());
    return stack;
}

int Stored(const X509RevocationStore& store) {
    return X509_CRLStackCount(store.GetRevocationStack().Get());
}

// A certificate of `serial` issued in the name of `issuerRole`. Revocation looks at names, serials
// and the lists' signatures only, so one key makes and signs every such certificate.
AutoX509 Issued(const char* issuerRole, long serial) {
    static const AutoEVP_PKEY key = StoreTesting::CAKey("operator");
    AutoX509 issuer = CAcertificate(issuerRole);
    AutoX509 certificate = CreateX509();
    SetVersion(certificate.Get(), 2);
    SetSerialNumber(certificate.Get(), NewASN1Integer(serial).Get());
    SetIssuerName(certificate.Get(), Crypto().X509_get_subject_name(issuer.Get()));
    SetSubjectName(certificate.Get(), Crypto().X509_get_subject_name(issuer.Get()));
    SetNotBefore(certificate.Get(), NewASN1UTCTime(-60).Get());
    SetNotAfter(certificate.Get(), NewASN1UTCTime(3600).Get());
    SetPublicKey(certificate.Get(), key.Get());
    Sign(certificate.Get(), key.Get(), Crypto().EVP_sha256());
    return certificate;
}

class RevocationStoreTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }

    const AutoX509Stack issuers = Certificates({"root", "registrar", "owner"});
};

// Authorises the carriers it is told to, throws for those it is told to, refuses the rest.
class ScriptedPolicy : public IndirectRevocationPolicy {
public:
    std::set<X509_CRL*> authorised;
    std::set<X509_CRL*> throwing;
    mutable int asked = 0;

    bool IndirectRevocationIsAuthorized(X509*, X509_CRL* carrier) const override {
        ++asked;
        if (throwing.count(carrier)) throw CertificateRevoked();
        return authorised.count(carrier) > 0;
    }
};

// A policy that authorises every carrier.
class TrustingPolicy : public IndirectRevocationPolicy {
public:
    bool IndirectRevocationIsAuthorized(X509*, X509_CRL*) const override { return true; }
};

// The TBSCertList of a CRL of `role` revoking `serial`, to be carried by another CRL.
AutoX509_CRL_INFO IndirectlyRevoking(const char* role, long serial) {
    return GetX509_CRL_INFO(CRLBuilder(role).Revoke(serial).Build().Get());
}

std::function<void(X509_CRL*)> Carrying(X509_CRL_INFO* info) {
    return [info](X509_CRL* crl) { AddZELIndirectRevocationExtension(crl, info); };
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(RevocationStoreTest, ACRLOfferedTwiceIsStoredOnce) {
    X509RevocationStore store;
    AutoX509_CRL crl = CRLBuilder("registrar").WithKeyID().Revoke(7).Build();
    store.Add(crl.Get(), issuers.Get());
    store.Add(crl.Get(), issuers.Get());
    // Another list of the same signer and the same age is no newer either.
    AutoX509_CRL sameAge = CRLBuilder("registrar").WithKeyID().Revoke(8).Build();
    store.Add(sameAge.Get(), issuers.Get());
    EXPECT_EQ(Stored(store), 1);
    // Without a key identifier the list is kept apart and still consulted.
    AutoX509_CRL plain = CRLBuilder("root").Revoke(2).Build();
    store.Add(plain.Get(), issuers.Get());
    store.Add(plain.Get(), issuers.Get());
    EXPECT_EQ(Stored(store), 2);
    AutoX509 registrar = CAcertificate("registrar");
    AutoX509 root = CAcertificate("root");
    EXPECT_TRUE(store.IsRevoked(registrar.Get(), root.Get()));
}

TEST_F(RevocationStoreTest, ANewerCRLReplacesTheOlderWithItsIndirectRevocations) {
    X509RevocationStore store;
    AutoX509 revokedIndirectly = Issued("operator", 41);
    AutoX509_CRL_INFO carried = IndirectlyRevoking("operator", 41);
    AutoX509_CRL older =
        CRLBuilder("owner").WithKeyID().Age(3600).Revoke(5).With(Carrying(carried.Get())).Build();
    AutoX509_CRL newer = CRLBuilder("owner").WithKeyID().Age(60).Revoke(6).Build();
    AutoX509 owner = CAcertificate("owner");
    TrustingPolicy policy;

    store.Add(older.Get(), issuers.Get());
    EXPECT_TRUE(store.IsIndirectlyRevoked(revokedIndirectly.Get(), policy));
    EXPECT_TRUE(store.IsRevoked(Issued("owner", 5).Get(), owner.Get()));

    store.Add(newer.Get(), issuers.Get());
    EXPECT_EQ(Stored(store), 1);
    EXPECT_FALSE(store.IsIndirectlyRevoked(revokedIndirectly.Get(), policy));
    EXPECT_FALSE(store.IsRevoked(Issued("owner", 5).Get(), owner.Get()));
    EXPECT_TRUE(store.IsRevoked(Issued("owner", 6).Get(), owner.Get()));
    EXPECT_EQ(ShouldReplace(store.GetBestCRL(owner.Get()).Get(), older.Get()), true);

    // The older one offered again stores nothing.
    store.Add(older.Get(), issuers.Get());
    EXPECT_EQ(Stored(store), 1);
    EXPECT_FALSE(store.IsIndirectlyRevoked(revokedIndirectly.Get(), policy));
}

// The change count moves exactly when what the store holds changes: a list stored, a list
// replaced by a newer one, the store read or cleared; a list offered again, an older one or one
// without a findable issuer leaves it.
TEST_F(RevocationStoreTest, TheChangeCountMovesWithWhatTheStoreHolds) {
    X509RevocationStore store;
    AutoX509_CRL older = CRLBuilder("owner").WithKeyID().Age(3600).Revoke(5).Build();
    AutoX509_CRL newer = CRLBuilder("owner").WithKeyID().Age(60).Revoke(6).Build();
    AutoX509_CRL foreign = CRLBuilder("foreign-root").Revoke(9).Build();
    std::uint64_t count = store.ChangeCount();
    const auto moved = [&] {
        const bool changed = store.ChangeCount() != count;
        count = store.ChangeCount();
        return changed;
    };
    store.Add(older.Get(), issuers.Get());
    EXPECT_TRUE(moved());
    store.Add(older.Get(), issuers.Get());
    EXPECT_FALSE(moved());
    store.Add(foreign.Get(), issuers.Get());
    EXPECT_FALSE(moved());
    store.Add(newer.Get(), issuers.Get());
    EXPECT_TRUE(moved());
    store.Add(older.Get(), issuers.Get());
    EXPECT_FALSE(moved());
    const std::string written = store.Write();
    store.Read(ConstBuffer(ConstData(written.data(), written.size())));
    EXPECT_TRUE(moved());
    store.Clear();
    EXPECT_TRUE(moved());
}

TEST_F(RevocationStoreTest, ACRLWithoutAFindableIssuerIsNotStored) {
    X509RevocationStore store;
    AutoX509_CRL crl = CRLBuilder("owner").WithKeyID().Revoke(5).Build();
    store.Add(crl.Get(), Certificates({"root", "registrar", "test-owner"}).Get());
    store.Add(crl.Get(), nullptr);
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_EQ(store.WrittenSizeBound(), 2ul);
    // Its own supporting certificates are candidates too.
    AutoX509Stack supporting = Certificates({"owner"});
    AutoX509_CRL carrying =
        CRLBuilder("owner")
            .Revoke(5)
            .With([&](X509_CRL* c) { AddSupportingCertificatesExtension(c, supporting.Get()); })
            .Build();
    store.Add(carrying.Get(), nullptr);
    EXPECT_FALSE(store.IsEmpty());
}

TEST_F(RevocationStoreTest, ACRLThatVerifiesWithAnotherKeyRevokesNothing) {
    X509RevocationStore store;
    AutoX509_CRL crl = CRLBuilder("owner").Revoke(77).Build();
    store.Add(crl.Get(), issuers.Get());
    AutoX509 listed = Issued("owner", 77);
    AutoX509 owner = CAcertificate("owner");
    // The test owner bears the owner's name with a key of its own.
    AutoX509 sameName = CAcertificate("test-owner");
    ASSERT_EQ(Crypto().X509_NAME_cmp(Crypto().X509_get_subject_name(owner.Get()),
                                     Crypto().X509_get_subject_name(sameName.Get())),
              0);
    EXPECT_TRUE(store.IsRevoked(listed.Get(), owner.Get()));
    EXPECT_FALSE(store.IsRevoked(listed.Get(), sameName.Get()));
    EXPECT_FALSE(store.IsRevoked(listed.Get(), nullptr));
    EXPECT_EQ(store.GetBestCRL(nullptr).Get(), nullptr);
    EXPECT_THROW(store.CheckRevocation(listed.Get(), owner.Get()), CertificateRevoked);
    EXPECT_NO_THROW(store.CheckRevocation(listed.Get(), sameName.Get()));
    EXPECT_EQ(store.GetBestCRL(sameName.Get()).Get(), nullptr);

    // Chains: each certificate against the next; the root is never looked up as a subject.
    AutoX509Stack chain = CreateX509Stack();
    PushX509(chain, listed.Get());
    PushX509(chain, owner.Get());
    EXPECT_TRUE(IsRevoked(chain.Get(), store));
    EXPECT_THROW(CheckRevocation(chain.Get(), store), CertificateRevoked);
    AutoX509Stack alone = CreateX509Stack();
    PushX509(alone, listed.Get());
    EXPECT_FALSE(IsRevoked(alone.Get(), store));
}

TEST_F(RevocationStoreTest, AThrowingPolicyIsSkippedAndALaterEntryStillRevokes) {
    X509RevocationStore store;
    AutoX509 revoked = Issued("operator", 41);
    AutoX509_CRL_INFO first = IndirectlyRevoking("operator", 41);
    AutoX509_CRL_INFO second = IndirectlyRevoking("operator", 41);
    store.Add(CRLBuilder("owner").With(Carrying(first.Get())).Build().Get(), issuers.Get());
    store.Add(CRLBuilder("registrar").With(Carrying(second.Get())).Build().Get(), issuers.Get());
    ASSERT_EQ(Stored(store), 2);

    // The policy is given the store's own copies of the carriers: learn them by asking once.
    struct Recorder : IndirectRevocationPolicy {
        std::vector<X509_CRL*> seen;
        bool IndirectRevocationIsAuthorized(X509*, X509_CRL* carrier) const override {
            const_cast<Recorder*>(this)->seen.push_back(carrier);
            return false;
        }
    } recorder;
    EXPECT_FALSE(store.IsIndirectlyRevoked(revoked.Get(), recorder));
    ASSERT_EQ(recorder.seen.size(), 2u);
    ScriptedPolicy throwingFirst;
    ScriptedPolicy onlyThrowing;
    throwingFirst.throwing = {recorder.seen[0]};
    throwingFirst.authorised = {recorder.seen[1]};
    onlyThrowing.throwing = {recorder.seen[0], recorder.seen[1]};
    EXPECT_TRUE(store.IsIndirectlyRevoked(revoked.Get(), throwingFirst));
    EXPECT_EQ(throwingFirst.asked, 2);
    EXPECT_FALSE(store.IsIndirectlyRevoked(revoked.Get(), onlyThrowing));
    EXPECT_THROW(store.CheckIndirectRevocation(revoked.Get(), throwingFirst),
                 CertificateIndirectlyRevoked);

    AutoX509Stack chain = CreateX509Stack();
    PushX509(chain, Issued("owner", 3).Get());
    PushX509(chain, revoked.Get());
    EXPECT_TRUE(IsIndirectlyRevoked(chain.Get(), throwingFirst, store));
    EXPECT_THROW(CheckIndirectRevocation(chain.Get(), throwingFirst, store),
                 CertificateIndirectlyRevoked);
    // Another serial of the same issuer name is not revoked.
    EXPECT_FALSE(store.IsIndirectlyRevoked(Issued("operator", 42).Get(), throwingFirst));
}

// A peer's certificate is revoked indirectly only through a list that its own supporting
// certificates show to be issued under the trust store, and never through an unsupported one or
// when the store does not hold the issuer's chain.
TEST_F(RevocationStoreTest, AComputerIsRevokedOnlyByASupportedListUnderTheTrustStore) {
    X509RevocationStore& store = X509RevocationStore::The();
    store.Clear();
    const AutoX509 peer = CAcertificate("peer-withdrawn");
    const AutoX509 other = CAcertificate("peer");
    AutoX509_STORE trusted = NewX509_STORE();
    for (const char* role : {"root", "registrar", "owner"})
        AddToX509_STOREIfNecessary(trusted.Get(), CAcertificate(role).Get());
    SetVerifyCallback(trusted.Get(), &IgnoreTimeErrorsWhenVerifying);
    AutoX509_STORE foreign = NewX509_STORE();
    AddToX509_STOREIfNecessary(foreign.Get(), CAcertificate("foreign-root").Get());

    auto offer = [&](const char* name) {
        const AutoX509_CRL crl = ReadCRLFile(At(Testing::TestCAFile(name, ".pem")));
        store.Add(crl.Get(), issuers.Get());
    };
    // Both lists are the owner's and equally new, so the store holds one at a time.
    offer("crl-peer-unsupported");
    ASSERT_TRUE(store.IsIndirectlyRevoked(peer.Get(), TrustingPolicy()));
    EXPECT_FALSE(IsComputerIndirectlyRevoked(peer.Get(), trusted.Get()));
    store.Clear();

    offer("crl-peer-withdrawn");
    ASSERT_TRUE(store.IsIndirectlyRevoked(peer.Get(), TrustingPolicy()));
    EXPECT_TRUE(IsComputerIndirectlyRevoked(peer.Get(), trusted.Get()));
    EXPECT_FALSE(IsComputerIndirectlyRevoked(other.Get(), trusted.Get()));
    EXPECT_FALSE(IsComputerIndirectlyRevoked(peer.Get(), foreign.Get()));
    store.Clear();
}

namespace {

// A store of five lists: with and without key identifiers, one carrying an indirect revocation.
struct FilledStore {
    X509RevocationStore store;
    AutoX509_CRL_INFO carried = IndirectlyRevoking("operator", 41);

    explicit FilledStore(stack_st_X509* issuers) {
        store.Add(CRLBuilder("root").WithKeyID().Revoke(2).Build().Get(), issuers);
        store.Add(CRLBuilder("registrar").WithKeyID().Revoke(9).Build().Get(), issuers);
        store.Add(
            CRLBuilder("owner").Revoke(5).Revoke(6).With(Carrying(carried.Get())).Build().Get(),
            issuers);
        store.Add(CRLBuilder("foreign-root").Revoke(9).Build().Get(),
                  Certificates({"foreign-root"}).Get());
        store.Add(CRLBuilder("test-owner").Revoke(5).Build().Get(),
                  Certificates({"test-owner"}).Get());
    }
};

// Every question the tests ask of a store, answered as one text.
std::string Answers(const X509RevocationStore& store) {
    TrustingPolicy policy;
    std::string answers;
    const char* roles[] = {"root", "registrar", "owner", "test-owner", "operator", "foreign-root"};
    static const AutoX509Stack certificates = [&roles] {
        AutoX509Stack stack = CreateX509Stack();
        for (long serial : {2L, 5L, 6L, 9L, 41L})
            for (const char* nameRole : roles)
                PushX509(stack, Issued(nameRole, serial).Get());
        return stack;
    }();
    for (const char* issuerRole : roles) {
        AutoX509 issuer = CAcertificate(issuerRole);
        for (int i = 0; i < X509StackCount(certificates.Get()); ++i) {
            X509* certificate = X509StackAt(certificates.Get(), i);
            answers += store.IsRevoked(certificate, issuer.Get()) ? 'R' : '-';
            answers += store.IsIndirectlyRevoked(certificate, policy) ? 'I' : '-';
        }
        AutoX509_CRL best = store.GetBestCRL(issuer.Get());
        answers += best.Get() ? 'B' : '-';
    }
    return answers;
}

} // namespace

TEST_F(RevocationStoreTest, StoredThenLoadedEveryAnswerIsTheSame) {
    TemporaryFolder folder;
    const FileLocation file = At(folder.Child("__revocations"));
    FilledStore filled(issuers.Get());
    ASSERT_EQ(Stored(filled.store), 5);
    StoreRevocations(file, filled.store);
    EXPECT_EQ(ReadFile(folder.Child("__revocations")), filled.store.Write());

    X509RevocationStore loaded;
    LoadRevocations(file, loaded);
    EXPECT_EQ(Stored(loaded), 5);
    const std::string answers = Answers(filled.store);
    EXPECT_NE(answers.find('R'), std::string::npos);
    EXPECT_NE(answers.find('I'), std::string::npos);
    EXPECT_EQ(Answers(loaded), answers);

    // The lists in another order than the written one: the same answers.
    std::string reversed;
    AutoX509_CRLStack lists = filled.store.GetRevocationStack();
    for (int i = X509_CRLStackCount(lists.Get()) - 1; i >= 0; --i) {
        AutoX509_CRLStack one = CreateX509_CRLStack();
        AddX509_CRL(one, DuplicateX509_CRL(X509_CRLStackAt(lists.Get(), i)));
        const std::string alone = WriteX509_CRLStackString(one.Get());
        reversed += alone.substr(alone[1] & 0x80 ? 2 + (alone[1] & 0x7F) : 2);
    }
    ASSERT_LT(reversed.size(), 0x10000u);
    const std::string form = std::string("\xA1\x82", 2) + char(reversed.size() >> 8) +
                             char(reversed.size() & 0xFF) + reversed;
    X509RevocationStore reordered;
    reordered.Read(ConstBuffer(ConstData(form.data(), form.size())));
    EXPECT_EQ(Answers(reordered), answers);

    // A missing file leaves the store as it was; an empty one empties it.
    LoadRevocations(At(folder.Child("missing")), loaded);
    EXPECT_EQ(Stored(loaded), 5);
    LoadRevocations(At(folder.WriteFile("empty", "")), loaded);
    EXPECT_TRUE(loaded.IsEmpty());
    // An empty store writes nothing and keeps the older file.
    StoreRevocations(file, loaded);
    EXPECT_EQ(ReadFile(folder.Child("__revocations")), filled.store.Write());
}

TEST_F(RevocationStoreTest, ADamagedFileIsRefusedAndTheStoreKeepsItsLists) {
    TemporaryFolder folder;
    FilledStore filled(issuers.Get());
    const std::string whole = filled.store.Write();
    X509RevocationStore store;
    store.Read(ConstBuffer(ConstData(whole.data(), whole.size())));
    const std::string answers = Answers(store);
    const std::string damaged[] = {
        whole.substr(0, whole.size() - 1),
        whole.substr(0, whole.size() / 2),
        whole.substr(0, 1),
        std::string("\x30") + whole.substr(1),
        std::string("\xA1\x03\x30\x01\x00", 5),
    };
    for (const std::string& bytes : damaged) {
        EXPECT_THROW(LoadRevocations(At(folder.WriteFile("__revocations", bytes)), store),
                     ReadX509_CRLStackFailed)
            << bytes.size();
        EXPECT_EQ(Stored(store), 5);
        EXPECT_EQ(Answers(store), answers);
    }
}

// An Add or Clear on another thread between the sizing of the content and its writing would make
// the content outgrow its buffer, or shrink under it: the content is taken in one lock period.
TEST_F(RevocationStoreTest, ContentChangingDuringTheWritingNeverSpoilsIt) {
    TemporaryFolder folder;
    const FileLocation file = At(folder.Child("__revocations"));
    X509RevocationStore store;
    AutoX509_CRL small = CRLBuilder("registrar").WithKeyID().Revoke(9).Build();
    AutoX509_CRL large = CRLBuilder("owner").Revoke(5).Revoke(6).Revoke(7).Revoke(8).Build();
    store.Add(small.Get(), issuers.Get());
    std::atomic<bool> writing{true};
    std::thread changer([&] {
        while (writing) {
            store.Add(large.Get(), issuers.Get());
            store.Clear();
            store.Add(small.Get(), issuers.Get());
            // A lock is not fair: without a pause between rounds the reader may wait for minutes
            // on a loaded machine.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    int failures = 0;
    for (int i = 0; i < 3000; ++i) {
        try {
            const std::string content = RevocationFileContent(store);
            AutoX509_CRLStack read = CreateX509_CRLStack();
            if (!content.empty())
                ReadX509_CRLStack(ConstBuffer(ConstData(content.data(), content.size())),
                                  read.Get());
        } catch (const std::exception&) {
            ++failures;
        }
    }
    writing = false;
    changer.join();
    EXPECT_EQ(failures, 0);
    StoreRevocations(file, store);
    X509RevocationStore loaded;
    LoadRevocations(file, loaded);
    EXPECT_FALSE(loaded.IsEmpty());
}

// The file is named by its UTF-8 bytes whatever the locale: a service runs without LANG.
TEST_F(RevocationStoreTest, AFileOfANonASCIINameIsStoredAndLoadedUnderEitherLocale) {
    X509RevocationStore store;
    store.Add(CRLBuilder("registrar").WithKeyID().Revoke(9).Build().Get(), issuers.Get());
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        TemporaryFolder folder;
        const std::string path = folder.Child("r\xC3\xA9vocations");
        StoreRevocations(At(path), store);
        EXPECT_EQ(ReadFile(path), store.Write()) << locale;
        X509RevocationStore loaded;
        LoadRevocations(At(path), loaded);
        EXPECT_EQ(loaded.Write(), store.Write()) << locale;
    }
}

// A second process loads the file again and again while this one replaces it with stores of one
// and of two lists: every load finds one whole store.
TEST_F(RevocationStoreTest, ASecondProcessReadsWholeStoresWhileTheFileIsRewritten) {
    TemporaryFolder folder;
    const FileLocation file = At(folder.Child("__revocations"));
    X509RevocationStore one;
    one.Add(CRLBuilder("registrar").WithKeyID().Revoke(9).Build().Get(), issuers.Get());
    X509RevocationStore two;
    two.Add(CRLBuilder("registrar").WithKeyID().Revoke(9).Build().Get(), issuers.Get());
    two.Add(CRLBuilder("owner").Revoke(5).Build().Get(), issuers.Get());
    StoreRevocations(file, one);

    // No other thread runs here, so the child may go on using the library and the allocator.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        int code = 0;
        for (int i = 0; i < 300 && code == 0; ++i) {
            try {
                X509RevocationStore reader;
                LoadRevocations(file, reader);
                const int count = Stored(reader);
                if (count != 1 && count != 2) code = 2;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "load %d: %s\n", i, e.what());
                code = 1;
            }
        }
        _exit(code);
    }
    int status = 0;
    int rewrites = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        StoreRevocations(file, ++rewrites % 2 ? two : one);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(rewrites, 0);
    // No temporary file is left beside the store.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 1);
}
