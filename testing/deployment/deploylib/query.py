"""The signed document of one fast query, as the relay serves it to the agent.

A multipart/signed document (mime.signed_message) whose signed entity is a multipart/digest:
its header carries the query's fields ("query-id", "query-issuer-name", "query-issuer-ismo",
"query-context-islc", one "x-applicable-when" per applicability expression, then any extra
fields given) and each of its parts is one question, typed
"application/x-Tarnel-RiDezevi-Property-Reference".

Signers: "operator" (the CA's operator, below the owner: a chain of four), "owner" (the site
owner itself: a chain of three), "expired-operator" (the operator's key and subject in a
certificate that expired in 2001) and "long-chain" (a signer below an intermediate below the
owner: a chain of five). Faults: "tampered" (a byte of the signed content changed after signing)
and "wrong-id" (the document names the id plus one)."""

import datetime

from cryptography import x509
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

from . import ca, mime

QUESTION_TYPE = "application/x-Tarnel-RiDezevi-Property-Reference"
SIGNERS = ("operator", "owner", "expired-operator", "long-chain")
FAULTS = ("tampered", "wrong-id")


class QueryError(Exception):
    """A query that cannot be made as asked."""


def _certificate(subject, issuer, issuer_key, public_key, serial, is_ca, validity):
    builder = (x509.CertificateBuilder()
               .subject_name(subject).issuer_name(issuer.subject).public_key(public_key)
               .serial_number(serial).not_valid_before(validity[0])
               .not_valid_after(validity[1])
               .add_extension(x509.BasicConstraints(ca=is_ca, path_length=None), critical=True)
               .add_extension(x509.SubjectKeyIdentifier.from_public_key(public_key),
                              critical=False)
               .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
                   issuer_key.public_key()), critical=False))
    return builder.sign(issuer_key, hashes.SHA256())


def signer_of(authority, name):
    """The mime.Signer that signs a query as `name` (one of SIGNERS)."""
    if name in ("operator", "owner"):
        return mime.Signer.of(authority, name)
    owner, owner_key = authority.certificate("owner"), authority.key("owner")
    operator = authority.certificate("operator")
    if name == "expired-operator":
        expired = _certificate(operator.subject, owner, owner_key,
                               authority.key("operator").public_key(), 77, False,
                               (datetime.datetime(2000, 1, 1), datetime.datetime(2001, 1, 1)))
        return mime.Signer(expired, authority.key("operator"), authority.issuers("operator"))
    if name == "long-chain":
        middle_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        middle = _certificate(
            x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "ZEL Test Intermediate"),
                       x509.NameAttribute(NameOID.ORGANIZATION_NAME, ca.ORGANIZATION)]),
            owner, owner_key, middle_key.public_key(), 78, True, (ca.NOT_BEFORE, ca.NOT_AFTER))
        leaf = _certificate(operator.subject, middle, middle_key,
                            authority.key("operator").public_key(), 79, False,
                            (ca.NOT_BEFORE, ca.NOT_AFTER))
        return mime.Signer(leaf, authority.key("operator"),
                           [middle] + authority.issuers("operator"))
    raise QueryError(f"unknown signer {name!r} (one of {', '.join(SIGNERS)})")


def query_entity(query_id, issuer, master, client_context, applicability, questions,
                 extra_fields=(), id_text=None, id_place="digest", part_type=QUESTION_TYPE,
                 digest_type="multipart/digest"):
    """The signed entity of a query. `id_text` replaces the decimal id ("" leaves the field out);
    `id_place` "outer" or "part" moves it out of the digest's header; `part_type` "" leaves the
    parts without a content type."""
    text = str(query_id) if id_text is None else id_text
    fields = []
    if text and id_place == "digest":
        fields.append(("query-id", text))
    fields += [("query-issuer-name", issuer), ("query-issuer-ismo", master)]
    if client_context:
        fields.append(("query-context-islc", client_context))
    fields += [("x-applicable-when", expression) for expression in applicability]
    fields += list(extra_fields)
    part_fields = [("Content-Type", part_type)] if part_type else []
    if text and id_place == "part":
        part_fields.append(("query-id", text))
    parts = [mime.entity(part_fields, question.replace("\n", "\r\n").encode("utf-8"))
             for question in questions]
    boundary = mime.new_boundary(*parts, mime.header_lines(fields))
    body = mime.multipart_body(parts, boundary) if parts else (
        b"--" + boundary.encode("ascii") + b"--")
    return mime.entity([("Content-Type", f'{digest_type}; boundary="{boundary}"')] + fields,
                       body)


def make_query(authority, options):
    """The document bytes the options of `zeldeploy query` ask for."""
    if options.fault and options.fault not in FAULTS:
        raise QueryError(f"unknown fault {options.fault!r} (one of {', '.join(FAULTS)})")
    document_id = options.id + 1 if options.fault == "wrong-id" else options.id
    extra = []
    for pair in options.field:
        name, equals, value = pair.partition("=")
        if not equals or not name:
            raise QueryError(f"--field {pair!r} is not NAME=VALUE")
        extra.append((name, value))
    entity = query_entity(document_id, options.issuer, options.master, options.client_context,
                          options.applicability, options.question, extra, options.id_text,
                          options.id_place, options.part_type, options.digest_type)
    document = mime.signed_message(entity, signer_of(authority, options.signer))
    if options.id_place == "outer" and options.id_text != "":
        document = b"query-id: " + str(document_id).encode("ascii") + mime.CRLF + document
    if options.fault == "tampered":
        # The field name's case does not change what it says, only the signed bytes.
        document = mime.alter(document, document.index(b"query-issuer-name: "))
    return document
