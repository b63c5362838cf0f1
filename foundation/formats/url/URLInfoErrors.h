// The failures of URLInfo: a part asked for is missing (one class per part, each with a fixed
// message), a port is not a number, or bytes given for parsing are not ASCII.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/errors/ExceptionPL.h"

class InvalidURLInfoUse : public ExceptionPL {
public:
    explicit InvalidURLInfoUse(UStringRef<UTF8> message) : ExceptionPL(message) {}
};

class NoSchemeError : public InvalidURLInfoUse {
public:
    NoSchemeError() : InvalidURLInfoUse(U8("URLInfo: Attempt to use missing Scheme.")) {}
};

class NoAuthorityError : public InvalidURLInfoUse {
public:
    NoAuthorityError() : InvalidURLInfoUse(U8("URLInfo: Attempt to use missing Authority.")) {}
};

class NoUserInfoError : public InvalidURLInfoUse {
public:
    NoUserInfoError() : InvalidURLInfoUse(U8("URLInfo: Attempt to use missing UserInfo.")) {}
};

class NoHostError : public InvalidURLInfoUse {
public:
    NoHostError() : InvalidURLInfoUse(U8("URLInfo: Attempt to use missing Host.")) {}
};

class NoPortError : public InvalidURLInfoUse {
public:
    NoPortError() : InvalidURLInfoUse(U8("URLInfo: Attempt to use missing Port.")) {}
};

class InvalidPortNumber : public InvalidURLInfoUse {
public:
    InvalidPortNumber() : InvalidURLInfoUse(U8("URLInfo: Invalid port number.")) {}
};

class NoPathError : public InvalidURLInfoUse {
public:
    NoPathError() : InvalidURLInfoUse(U8("URLInfo: Attempt to use missing Path.")) {}
};

class NoQueryError : public InvalidURLInfoUse {
public:
    NoQueryError() : InvalidURLInfoUse(U8("URLInfo: Attempt to use missing Query.")) {}
};

class NoFragmentError : public InvalidURLInfoUse {
public:
    NoFragmentError() : InvalidURLInfoUse(U8("URLInfo: Attempt to use missing Fragment.")) {}
};

// Bytes given to URLInfo for parsing held a byte of 0x80 or above.
class URLInfoNonAscii : public DebuggableException {};
