// TlsBinding: whether the crypto library that the program binds at run time (Crypto()) is the one
// the TLS library was linked with. Certificates and keys made by one cannot be handed to the
// other, so every TLS context, client or server, asks before it is made.
#pragma once

// False also when the crypto library cannot be bound at all.
bool CryptoBindingMatchesTlsLibrary();
