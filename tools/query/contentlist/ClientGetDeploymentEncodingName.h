// The name of the character set in which the deployment's content is exchanged, as the query
// tools decide it once at start-up.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <string>

// The content encoding that the masthead at `masthead` declares; when it declares none (or the
// masthead cannot be read), the client setting "_ZELClient_ZqvEncoding_IANAName", defaulting to
// "_ZELClient_DeploymentEncoding_IANAName", in the local 8-bit encoding; when that is empty too,
// the platform's default character set name. Never fails.
std::string ClientGetDeploymentEncodingName(const FileLocation& masthead);
