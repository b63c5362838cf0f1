// The checks of gathered files that the synchronisation applies: a downloaded file against the
// hash its list entry gives, a staged file against its published hash, and the agent transform
// that turns a download into the form the agent keeps.
#pragma once

#include "agent/net/http/status/TransportStatus.h"

class FileItem;
class FileLocation;
class HashAlgorithms;
class SignatureAcceptancePolicy;
class Site;
class STDFileItem;
class STDFileList;

bool FileValid(const STDFileItem& entry, const FileItem& file, const HashAlgorithms& allowed);
bool PostTransformFileValid(const STDFileItem& entry, const FileItem& file,
                            const HashAlgorithms& allowed);
TransportStatus AgentTransformSiteFile(const FileLocation& file, const STDFileItem& entry,
                                       const HashAlgorithms& allowed);

// Evaluates the site-level relevance of the list, empties it when the site is not relevant, and
// tells whether the result changed.
bool CheckSTDFileListRelevance(Site& site, STDFileList& list);
// Loads the certificates and revocation lists the site publishes into the revocation store.
void UpdateRevocationStore(const Site& site, SignatureAcceptancePolicy& policy);
