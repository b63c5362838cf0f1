// The CRL extensions: supporting certificates carried once (twice yields none), indirect
// revocations carried any number of times and read back in order, both surviving the CRL's DER.
#include "agent/crypto/extensions/ProductExtensions.h"

#include "agent/crypto/crls/tests/CRLTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CRLTesting;
using StoreTesting::CAcertificate;

namespace {

// The CRL through its DER and back.
AutoX509_CRL RoundTrip(X509_CRL* crl) {
    std::string bytes(X509_CRLWrittenSizeBound(crl), '\0');
    Buffer out(Data(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    WriteX509_CRL(out, crl);
    return ReadX509_CRL(ConstBuffer(ConstData(bytes.data(), bytes.size())));
}

bool Holds(stack_st_X509* stack, X509* certificate) {
    for (int i = 0; i < X509StackCount(stack); ++i)
        if (Crypto().X509_cmp(X509StackAt(stack, i), certificate) == 0) return true;
    return false;
}

} // namespace

TEST(ProductExtensionsTest, SupportingCertificatesAreCarriedOnce) {
    AutoX509 root = CAcertificate("root");
    AutoX509 registrar = CAcertificate("registrar");
    AutoX509Stack carried = CreateX509Stack();
    PushX509(carried, registrar.Get());
    PushX509(carried, root.Get());

    AutoX509_CRL plain = CRLBuilder("registrar").Build();
    EXPECT_EQ(GetSupportingCertificates(plain.Get()).Get(), nullptr);

    AutoX509_CRL crl =
        CRLBuilder("registrar")
            .With([&](X509_CRL* c) { AddSupportingCertificatesExtension(c, carried.Get()); })
            .Build();
    AutoX509_CRL read = RoundTrip(crl.Get());
    AutoX509Stack found = GetSupportingCertificates(read.Get());
    ASSERT_EQ(X509StackCount(found.Get()), 2);
    EXPECT_TRUE(Holds(found.Get(), root.Get()));
    EXPECT_TRUE(Holds(found.Get(), registrar.Get()));

    AddSupportingCertificatesExtension(read.Get(), carried.Get());
    EXPECT_EQ(GetSupportingCertificates(read.Get()).Get(), nullptr);
    DeleteSupportingCertificates(read.Get());
    EXPECT_EQ(Crypto().X509_CRL_get_ext_count(read.Get()), 0);
    EXPECT_THROW(GetSupportingCertificates(nullptr), GetCRLSupportingCertificatesFailed);
}

TEST(ProductExtensionsTest, IndirectRevocationsAreReadInTheirOrder) {
    std::vector<AutoX509_CRL_INFO> carried;
    for (long serial : {11L, 12L, 13L})
        carried.push_back(GetX509_CRL_INFO(CRLBuilder("owner").Revoke(serial).Build().Get()));
    AutoX509_CRL crl = CRLBuilder("registrar")
                           .Revoke(99)
                           .With([&](X509_CRL* c) {
                               for (const AutoX509_CRL_INFO& info : carried)
                                   AddZELIndirectRevocationExtension(c, info.Get());
                           })
                           .Build();
    AutoX509_CRL read = RoundTrip(crl.Get());
    AutoX509 owner = CAcertificate("owner");
    int position = 7;
    std::vector<long> serials;
    for (AutoX509_CRL_INFO info = GetFirstZELIndirectRevocation(read.Get(), position); info.Get();
         info = GetNextZELIndirectRevocation(read.Get(), position)) {
        EXPECT_EQ(
            Crypto().X509_NAME_cmp(info.Get()->issuer, Crypto().X509_get_subject_name(owner.Get())),
            0);
        for (long serial : Serials(info.Get()))
            serials.push_back(serial);
    }
    EXPECT_EQ(serials, (std::vector<long>{11, 12, 13}));
    EXPECT_EQ(position, -1);

    AutoX509_CRL none = CRLBuilder("registrar").Build();
    EXPECT_EQ(GetFirstZELIndirectRevocation(none.Get(), position).Get(), nullptr);
    DeleteZELIndirectRevocationExtensions(read.Get());
    EXPECT_EQ(GetFirstZELIndirectRevocation(read.Get(), position).Get(), nullptr);
    EXPECT_THROW(GetNextZELIndirectRevocation(nullptr, position), GetZELIndirectRevocationFailed);
}
