// The failures of the crypto set-up and of using the library before it.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

// The library could not be put into the FIPS mode asked for (FIPS_mode_set), or the set-up was
// asked again for the other mode than the one the process runs in.
class ZEL_FIPS_mode_set_Failed : public OpenSSLError {};

// The library's random generator is still not seeded after the set-up polled it (RAND_status).
class RandomGeneratorNotSeeded : public OpenSSLError {};

// The crypto library was used before the set-up completed.
class OpenSSLNotInitialized : public DebuggableException {};
