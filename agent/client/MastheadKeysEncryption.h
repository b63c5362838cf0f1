// The command line's masthead-derived key encryption ("-encrypt", the over-the-air enrolment's
// password): the process-wide encryptor of the protected secrets, behind the command line's
// interface.
#pragma once

// Installs it; the agent's start-up calls this with the other control services.
void InstallMastheadKeysEncryption();
