// The header set of a site file list: the difference-archive rule and the epoch parsed on demand.
#include "agent/sites/filelist/FileListHeaderSet.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <string>

std::string FileListHeaderSet::Capped(ConstData text) {
    const std::size_t size = text.Size() < fieldCapacity ? text.Size() : fieldCapacity;
    return std::string(reinterpret_cast<const char*>(text.begin()), size);
}

void FileListHeaderSet::SetSiteDifferences(ConstData baseURL, ConstData list) {
    diffBaseURL_ = Capped(baseURL);
    diffList_ = Capped(list);
}

void FileListHeaderSet::SetEpochText(UStringRef<UTF8> text) {
    epochText_ = text;
    epochParsed_ = false;
    epoch_ = TimeObject();
}

URL FileListHeaderSet::SiteDifferenceURL(unsigned long from) const {
    if (diffBaseURL_.empty() || from == 0 || version_ == 0 || from >= version_) return URL();
    // The first flag stands for version V - 1, the second for V - 2, and so on.
    const unsigned long distance = version_ - from;
    if (diffList_.size() < distance || diffList_[distance - 1] != '1') return URL();
    return URL(StdToUTF8Ref(diffBaseURL_ + std::to_string(from)));
}

bool FileListHeaderSet::UseActionSiteEpochFlag() const {
    if (epochParsed_) return true;
    if (epochText_.IsEmpty()) return false;
    epoch_ = TextToTime(epochText_.Ref());
    epochParsed_ = true;
    return true;
}
