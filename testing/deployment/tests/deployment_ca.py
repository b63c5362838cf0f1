"""The test CA that the build makes: names, keys, serials, extensions, the chains openssl accepts,
and the pairs of equivalent site certificates."""

import base64
import ipaddress
import json
import os
import stat
import unittest

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.x509.oid import ExtensionOID, NameOID

from tests import support

NAME = x509.ObjectIdentifier("2.5.4.41")


def values(certificate, oid):
    return [a.value for a in certificate.subject.get_attributes_for_oid(oid)]


class AuthorityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = support.ca_folder()
        with open(os.path.join(cls.folder, "ca.json"), encoding="utf-8") as stream:
            cls.roles = json.load(stream)["roles"]

    def path(self, role, kind="certificate"):
        return os.path.join(self.folder, self.roles[role]["files"][kind])

    def certificate(self, role):
        with open(self.path(role), "rb") as stream:
            return x509.load_pem_x509_certificate(stream.read())

    def verify(self, purpose, role, *untrusted, root="root"):
        arguments = ["verify", "-purpose", purpose, "-CAfile", self.path(root)]
        for issuer in untrusted:
            arguments += ["-untrusted", self.path(issuer)]
        return support.openssl(*arguments, self.path(role))

    def test_root_and_registrar_are_rsa_4096_sha256_certificate_authorities(self):
        for role in ("root", "registrar"):
            with self.subTest(role=role):
                certificate = self.certificate(role)
                self.assertIsInstance(certificate.public_key(), rsa.RSAPublicKey)
                self.assertEqual(certificate.public_key().key_size, 4096)
                self.assertIsInstance(certificate.signature_hash_algorithm, hashes.SHA256)
                with open(self.path(role, "der"), "rb") as stream:
                    self.assertEqual(stream.read(),
                                     certificate.public_bytes(serialization.Encoding.DER))
        self.assertEqual(values(self.certificate("registrar"), NameOID.COMMON_NAME),
                         ["ActionSite Registrar: Test"])
        self.assertEqual(self.certificate("registrar").issuer, self.certificate("root").subject)

    def test_chain_certificates_are_authorities_without_extended_key_usage(self):
        for role in ("root", "registrar", "owner", "operator", "relay-tls", "test-registrar",
                     "foreign-owner"):
            with self.subTest(role=role):
                certificate = self.certificate(role)
                constraints = certificate.extensions.get_extension_for_class(
                    x509.BasicConstraints)
                self.assertEqual(constraints.value.ca,
                                 role in ("root", "registrar", "owner", "test-registrar",
                                          "foreign-owner"))
                with self.assertRaises(x509.ExtensionNotFound):
                    certificate.extensions.get_extension_for_oid(
                        ExtensionOID.EXTENDED_KEY_USAGE)

    def test_owner_carries_organization_serial_and_server_entry(self):
        owner = self.certificate("owner")
        self.assertEqual(values(owner, NameOID.ORGANIZATION_NAME), ["ZEL Test Organization"])
        self.assertNotEqual(owner.serial_number, 0)
        self.assertEqual(values(owner, NAME), ["Server:127.0.0.1"])
        self.assertEqual(owner.issuer, self.certificate("registrar").subject)

    def test_openssl_accepts_the_owner_for_signing_and_refuses_foreign_ones(self):
        result = self.verify("smimesign", "owner", "registrar")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        result = self.verify("smimesign", "operator", "owner", "registrar")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for role, untrusted in (("foreign-owner", ("foreign-registrar",)),
                                ("owner", ())):
            with self.subTest(role=role, untrusted=untrusted):
                self.assertNotEqual(self.verify("smimesign", role, *untrusted).returncode, 0)

    def test_operator_is_an_administrator_certified_by_the_owner(self):
        operator = self.certificate("operator")
        self.assertEqual(values(operator, NAME), ["Type:Administrator"])
        self.assertEqual(operator.serial_number, 1)
        self.assertEqual(operator.issuer, self.certificate("owner").subject)

    def test_relay_certificate_names_the_loopback_address_and_its_chain_verifies(self):
        tls = self.certificate("relay-tls")
        self.assertEqual(values(tls, NameOID.COMMON_NAME), ["ServerSigningCertificate 127.0.0.1"])
        names = tls.extensions.get_extension_for_class(x509.SubjectAlternativeName).value
        self.assertEqual(names.get_values_for_type(x509.IPAddress),
                         [ipaddress.ip_address("127.0.0.1")])
        with open(self.path("relay-tls", "chain"), "rb") as stream:
            text = stream.read()
        marker = b"-----END CERTIFICATE-----\n"
        chain = [x509.load_pem_x509_certificate(piece + marker)
                 for piece in text.split(marker) if piece.strip()]
        self.assertEqual(chain, [tls])
        result = support.openssl("verify", "-purpose", "sslserver", "-CAfile", self.path("root"),
                                 "-verify_ip", "127.0.0.1", self.path("relay-tls"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_test_registrar_and_foreign_chain(self):
        self.assertEqual(values(self.certificate("test-registrar"), NameOID.COMMON_NAME),
                         ["Test ActionSite Registrar: Test"])
        self.assertEqual(self.certificate("test-owner").issuer,
                         self.certificate("test-registrar").subject)
        self.assertEqual(values(self.certificate("foreign-owner"), NAME), ["Server:127.0.0.1"])
        result = self.verify("smimesign", "foreign-owner", "foreign-registrar",
                             root="foreign-root")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_secure_license_registrar_certifies_the_owner_again(self):
        registrar = self.certificate("secure-registrar")
        self.assertEqual(values(registrar, NameOID.COMMON_NAME),
                         ["ActionSite Registrar:Secure License"])
        self.assertEqual(registrar.issuer, self.certificate("root").subject)
        owner = self.certificate("owner")
        for role in ("secure-owner", "expired-secure-owner"):
            with self.subTest(role=role):
                twin = self.certificate(role)
                self.assertEqual(twin.issuer, registrar.subject)
                self.assertEqual(twin.subject, owner.subject)
                self.assertEqual(twin.serial_number, owner.serial_number)
                self.assertEqual(twin.public_key().public_numbers(),
                                 owner.public_key().public_numbers())
        self.assertEqual(self.certificate("expired-secure-owner").not_valid_after.year, 2001)
        result = self.verify("smimesign", "secure-owner", "secure-registrar")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_legacy_pair_is_rsa_1024_sha1_with_an_owner(self):
        for role in ("legacy-root", "legacy-registrar"):
            with self.subTest(role=role):
                certificate = self.certificate(role)
                self.assertEqual(certificate.public_key().key_size, 1024)
                self.assertIsInstance(certificate.signature_hash_algorithm, hashes.SHA1)
        self.assertEqual(values(self.certificate("legacy-registrar"), NameOID.COMMON_NAME),
                         ["ActionSite Registrar: Legacy"])
        self.assertEqual(self.certificate("legacy-owner").issuer,
                         self.certificate("legacy-registrar").subject)
        # The default security level refuses RSA 1024 and SHA-1; level 0 checks the chain alone.
        result = support.openssl("verify", "-auth_level", "0", "-purpose", "smimesign",
                                 "-CAfile", self.path("legacy-root"), "-untrusted",
                                 self.path("legacy-registrar"), self.path("legacy-owner"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_twins_share_subject_key_and_serial_and_differ_in_validity(self):
        for twin, original in (("expired-registrar", "registrar"),
                               ("reissued-owner", "owner")):
            with self.subTest(twin=twin):
                a, b = self.certificate(twin), self.certificate(original)
                self.assertEqual(a.subject, b.subject)
                self.assertEqual(a.issuer, b.issuer)
                self.assertEqual(a.serial_number, b.serial_number)
                self.assertEqual(a.public_key().public_numbers(),
                                 b.public_key().public_numbers())
                self.assertNotEqual(a.not_valid_before, b.not_valid_before)
        self.assertEqual(self.certificate("expired-registrar").not_valid_after.year, 2001)
        result = support.openssl("verify", "-no_check_time", "-purpose", "smimesign", "-CAfile",
                                 self.path("root"), "-untrusted", self.path("expired-registrar"),
                                 self.path("owner"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_typed_and_untyped_signers_under_the_owner(self):
        self.assertEqual(values(self.certificate("operator-typed"), NAME), ["Type:Operator"])
        self.assertEqual(values(self.certificate("operator-untyped"), NAME), [])
        for role in ("operator-typed", "operator-untyped"):
            with self.subTest(role=role):
                self.assertEqual(self.certificate(role).issuer, self.certificate("owner").subject)
                result = self.verify("smimesign", role, "owner", "registrar")
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_keys_belong_to_their_certificates_and_only_the_owner_reads_them(self):
        signers = [role for role in self.roles if "key" in self.roles[role]["files"]]
        # Only role certificates come without a key of their own.
        self.assertEqual(sorted(set(self.roles) - set(signers)),
                         sorted(role for role in self.roles if role.startswith("role-")))
        for role in signers:
            with self.subTest(role=role):
                with open(self.path(role, "key"), "rb") as stream:
                    key = serialization.load_pem_private_key(stream.read(), None)
                self.assertEqual(key.public_key().public_numbers(),
                                 self.certificate(role).public_key().public_numbers())
                mode = stat.S_IMODE(os.stat(self.path(role, "key")).st_mode)
                self.assertEqual(mode & 0o077, 0)

    def test_role_certificates_grant_one_role_for_one_site_from_their_grantor(self):
        owner_role = x509.ObjectIdentifier("1.3.6.1.4.1.30517.6.1")
        user_role = x509.ObjectIdentifier("1.3.6.1.4.1.30517.6.2")
        expected = {
            "role-owner-a": ("site-owner-a", "owner", owner_role, b"CustomSite_a"),
            "role-user-a": ("site-user-a", "site-owner-a", user_role, b"CustomSite_a"),
            "role-owner-a-by-holder": ("site-user-b", "site-owner-a", owner_role,
                                       b"CustomSite_a"),
            "role-user-b": ("site-user-b", "owner", user_role, b"CustomSite_b"),
            "role-user-a-critical": ("site-user-critical", "owner", user_role, b"CustomSite_a"),
        }
        for name, (holder, grantor, role, site) in expected.items():
            with self.subTest(name=name):
                certificate = self.certificate(name)
                self.assertEqual(certificate.subject, self.certificate(holder).subject)
                self.assertEqual(certificate.issuer, self.certificate(grantor).subject)
                self.assertEqual(certificate.public_key().public_numbers(),
                                 self.certificate(holder).public_key().public_numbers())
                extension = certificate.extensions.get_extension_for_oid(role)
                self.assertFalse(extension.critical)
                # The DER of an OCTET STRING of the site name.
                self.assertEqual(extension.value.value, bytes([4, len(site)]) + site)
                critical = [e for e in certificate.extensions if e.critical and
                            not isinstance(e.value, x509.BasicConstraints)]
                self.assertEqual(len(critical), 1 if name.endswith("-critical") else 0)
                self.certificate(grantor).public_key().verify(
                    certificate.signature, certificate.tbs_certificate_bytes,
                    padding.PKCS1v15(), certificate.signature_hash_algorithm)
        for holder in ("site-owner-a", "site-user-a", "site-user-b", "site-user-critical"):
            self.assertEqual(values(self.certificate(holder), NAME), ["Type:Operator"])

    def test_indirect_lists_withdraw_the_grant_in_the_name_of_its_grantor(self):
        with open(os.path.join(self.folder, "ca.json"), encoding="utf-8") as stream:
            crls = json.load(stream)["crls"]
        withdrawn = self.certificate("role-user-a")
        for name, issuer, supporting in (("crl-owner-indirect", "owner", ["owner"]),
                                         ("crl-operator-indirect", "operator-typed",
                                          ["operator-typed", "owner"])):
            with self.subTest(name=name):
                self.assertEqual(crls[name]["issuer"], issuer)
                with open(os.path.join(self.folder, crls[name]["file"]), "rb") as stream:
                    crl = x509.load_pem_x509_crl(stream.read())
                self.assertEqual(crl.issuer, self.certificate(issuer).subject)
                self.assertTrue(crl.is_signature_valid(self.certificate(issuer).public_key()))
                self.assertEqual(len(list(crl)), 0)
                indirect = crl.extensions.get_extension_for_oid(
                    x509.ObjectIdentifier("1.3.6.1.4.1.30517.4")).value.value
                self.assertIn(withdrawn.issuer.public_bytes(), indirect)
                number = withdrawn.serial_number
                serial = number.to_bytes(number.bit_length() // 8 + 1, "big")
                self.assertIn(b"\x02" + bytes([len(serial)]) + serial, indirect)
                certificates = crl.extensions.get_extension_for_oid(
                    x509.ObjectIdentifier("1.3.6.1.4.1.30517.7")).value.value
                self.assertEqual(certificates[0], 0xA1)
                ders = [self.certificate(role).public_bytes(serialization.Encoding.DER)
                        for role in supporting]
                for der in ders:
                    self.assertIn(der, certificates)
                self.assertTrue(certificates.endswith(b"".join(ders)))
                self.assertEqual(len(certificates), len(b"".join(ders)) + 4)

    def test_the_encryption_certificate_and_the_client_authorities(self):
        for role, issuer, is_ca in (("encryption", "owner", False),
                                    ("expired-encryption", "owner", False),
                                    ("client-ca", "root", True),
                                    ("foreign-client-ca", "foreign-root", True),
                                    ("other-owner", "registrar", True)):
            with self.subTest(role=role):
                certificate = self.certificate(role)
                self.assertEqual(certificate.issuer, self.certificate(issuer).subject)
                self.assertEqual(certificate.extensions.get_extension_for_class(
                    x509.BasicConstraints).value.ca, is_ca)
        for role in ("client-ca", "foreign-client-ca"):
            self.assertEqual(values(self.certificate(role), NameOID.COMMON_NAME),
                             ["Client Certificate Authority"])
        expired, encryption = self.certificate("expired-encryption"), self.certificate("encryption")
        self.assertEqual(expired.subject, encryption.subject)
        self.assertEqual(expired.public_key().public_numbers(),
                         encryption.public_key().public_numbers())
        self.assertEqual(expired.not_valid_after.year, 2001)
        self.assertEqual(self.verify("any", "client-ca").returncode, 0)

    def test_the_relay_tls_certificates_and_their_chains(self):
        for role, issuer, name in (
                ("relay-tls", "root", "ServerSigningCertificate 127.0.0.1"),
                ("foreign-relay-tls", "foreign-root", "ServerSigningCertificate 127.0.0.1"),
                ("unrecognised-relay-tls", "root", "ZEL Test Other Server")):
            with self.subTest(role=role):
                certificate = self.certificate(role)
                self.assertEqual(values(certificate, NameOID.COMMON_NAME), [name])
                addresses = certificate.extensions.get_extension_for_class(
                    x509.SubjectAlternativeName).value.get_values_for_type(x509.IPAddress)
                self.assertEqual(addresses, [ipaddress.ip_address("127.0.0.1")])
                # No site owner stands above it: nothing it signs may publish for a site.
                self.assertEqual(certificate.issuer, self.certificate(issuer).subject)
                with open(self.path(role, "chain"), "rb") as stream:
                    chain = stream.read()
                self.assertEqual(chain, certificate.public_bytes(serialization.Encoding.PEM))

    def test_lists_withdrawing_the_encryption_certificate(self):
        with open(os.path.join(self.folder, "ca.json"), encoding="utf-8") as stream:
            crls = json.load(stream)["crls"]
        encryption = self.certificate("encryption")
        for name, issuer in (("crl-encryption-owner", "owner"),
                             ("crl-encryption-registrar", "registrar"),
                             ("crl-encryption-operator", "operator-typed"),
                             ("crl-encryption-other-owner", "other-owner")):
            with self.subTest(name=name):
                self.assertEqual((crls[name]["issuer"], crls[name]["withdraws"]),
                                 (issuer, "encryption"))
                with open(os.path.join(self.folder, crls[name]["file"]), "rb") as stream:
                    crl = x509.load_pem_x509_crl(stream.read())
                self.assertTrue(crl.is_signature_valid(self.certificate(issuer).public_key()))
                indirect = crl.extensions.get_extension_for_oid(
                    x509.ObjectIdentifier("1.3.6.1.4.1.30517.4")).value.value
                self.assertIn(encryption.issuer.public_bytes(), indirect)

    def test_equivalent_subjects_are_four_pairs_of_one_certificate_issued_twice(self):
        with open(os.path.join(self.folder, "equivalent-subjects.txt"), "rb") as stream:
            lines = stream.read().decode("ascii").splitlines()
        self.assertEqual(len(lines), 8)
        certificates = []
        for line in lines:
            der = base64.b64decode(line, validate=True)
            self.assertTrue(1492 <= len(line) <= 1872 and 1117 <= len(der) <= 1402, len(der))
            certificates.append(x509.load_der_x509_certificate(der))
        registrar = self.certificate("registrar").subject
        serials = set()
        for first, second in zip(certificates[0::2], certificates[1::2]):
            with self.subTest(serial=first.serial_number):
                self.assertEqual(first.issuer, registrar)
                self.assertEqual(second.issuer, registrar)
                self.assertEqual(first.serial_number, second.serial_number)
                self.assertEqual(first.not_valid_before, second.not_valid_before)
                self.assertNotEqual(first.subject, second.subject)
                serials.add(first.serial_number)
        self.assertEqual(len(serials), 4)
        # The four kinds of difference: common name, e-mail address, locality and organization,
        # one trailing entry more.
        pairs = list(zip(certificates[0::2], certificates[1::2]))
        self.assertNotEqual(values(pairs[0][0], NameOID.COMMON_NAME),
                            values(pairs[0][1], NameOID.COMMON_NAME))
        self.assertNotEqual(values(pairs[1][0], NameOID.EMAIL_ADDRESS),
                            values(pairs[1][1], NameOID.EMAIL_ADDRESS))
        self.assertNotEqual(values(pairs[2][0], NameOID.LOCALITY_NAME),
                            values(pairs[2][1], NameOID.LOCALITY_NAME))
        self.assertEqual(len(pairs[3][1].subject), len(pairs[3][0].subject) + 1)
        self.assertEqual(list(pairs[3][1].subject)[:-1], list(pairs[3][0].subject))


if __name__ == "__main__":
    unittest.main()
