// Reading the deployment's character-set names from a masthead.
#include "agent/settings/encodings/MastheadEncodingNames.h"

#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/masthead/MastheadMaker.h"

namespace {

// The masthead version every reader of the agent supports.
constexpr std::uint32_t supportedMastheadVersion = 2;

} // namespace

void GetEncodingNamesFromMasthead(const FileLocation& masthead, std::string& report,
                                  std::string& zqv) {
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker maker;
    ReadMastheadHeaders(masthead, maker(headers, supportedMastheadVersion));
    report = headers.reportCharset;
    zqv = headers.zqvCharset;
}
