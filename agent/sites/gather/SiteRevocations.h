// The two checks around a site synchronisation: loading the certificate revocation lists that a
// site publishes into the agent's revocation store, and the site-level relevance that a site's
// file list carries.
#pragma once

class SignatureAcceptancePolicy;
class Site;
class STDFileList;

// Loads the CRLs of the site folder into the revocation store: every "*_crl.dat" (with the
// "*_crt.dat" certificates, or else those of "CertStore.dat", as candidate issuers), then
// "ComputersRevoked.crl", and, when no "*_crl.dat" was added, the CRLs carried by the signatures
// of "Revocations.dat", read under `policy`. Files that fail to read are skipped; an unreadable
// "ComputersRevoked.crl" or any other failure ends the update with "UpdateRevocationStore error"
// in the debug log. Never throws.
void UpdateRevocationStore(const Site& site, SignatureAcceptancePolicy& policy);

// Records in the site whether it is relevant by the list's site-level relevance (bits 0 and 1 of
// its flags), writes a log entry when that changed, and empties the list when it is not. The
// master action site and a list without relevance are relevant without evaluation. True when the
// result changed or was not known; also when it could not be evaluated, which leaves the flags and
// the list alone.
bool CheckSTDFileListRelevance(Site& site, STDFileList& list);

// The master action site: the action flag without the operator, mailbox or custom flag.
bool IsMasterActionSite(const Site& site);
