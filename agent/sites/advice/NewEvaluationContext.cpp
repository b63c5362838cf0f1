// The scoped evaluation context: saves the current site map and the advice list's evaluation
// state, switches them, and puts them back.
#include "agent/sites/advice/NewEvaluationContext.h"

#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "foundation/formats/url/URL.h"

NewEvaluationContext::NewEvaluationContext(const SiteMap* site, std::uint32_t index,
                                           bool evaluatingRelevance)
    : m_savedSite(SiteMapHolder::GetCurrentSite()),
      m_savedIndex(ContentAdviceList::TheAdviceList().CurrentEvaluationIndex()),
      m_savedEvaluating(ContentAdviceList::TheAdviceList().EvaluatingRelevance()) {
    SiteMapHolder::SetCurrentSite(site);
    ContentAdviceList::TheAdviceList().SetCurrentEvaluationIndex(index);
    ContentAdviceList::TheAdviceList().SetEvaluatingRelevance(evaluatingRelevance);
}

NewEvaluationContext::NewEvaluationContext(ConstData siteURL)
    : m_savedSite(SiteMapHolder::GetCurrentSite()),
      m_savedIndex(ContentAdviceList::TheAdviceList().CurrentEvaluationIndex()),
      m_savedEvaluating(ContentAdviceList::TheAdviceList().EvaluatingRelevance()) {
    if (siteURL.IsEmpty()) return;
    const SiteMap* map = nullptr;
    try {
        if (const Site* site = Site::FindSite(URL(siteURL))) map = site->SiteMapEntry();
    } catch (const DebuggableException&) {
        // An unreadable URL names no site.
    }
    SiteMapHolder::SetCurrentSite(map);
}

NewEvaluationContext::~NewEvaluationContext() {
    SiteMapHolder::SetCurrentSite(m_savedSite);
    ContentAdviceList::TheAdviceList().SetCurrentEvaluationIndex(m_savedIndex);
    ContentAdviceList::TheAdviceList().SetEvaluatingRelevance(m_savedEvaluating);
}
