// The crypto library's certificate-extension method record (its public interface), through which
// the system registers its own extension types with RegisterX509ExtensionType: only the NID and
// the four coder functions of a record are ever set.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"

struct v3_ext_method {
    int ext_nid;
    int ext_flags;
    const ASN1_ITEM* (*it)();
    void* (*ext_new)();
    void (*ext_free)(void*);
    void* (*d2i)(void*, const unsigned char**, long);
    int (*i2d)(const void*, unsigned char**);
    void* i2s;
    void* s2i;
    void* i2v;
    void* v2i;
    void* i2r;
    void* r2i;
    void* usr_data;
};
