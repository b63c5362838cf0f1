// The relevance content messages: the message whose retrieved properties are being evaluated,
// the messages of a site and the relevant ones among them, and of one message its stored
// relevance, id, site and header fields. Every answer comes from the content-message interface
// of the evaluating program, a record of operations that the getters check before calling.
#include "agent/eval/questions/EvaluationRefusals.h"
#include "agent/inspectors/content/Dravin.h"
#include "agent/inspectors/sites/Site.h"
#include "foundation/core/bytes/Ascii.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>
#include <vector>

namespace {

dravin CurrentAnalysis() {
    const InspectorDravinContext& context = DravinContext();
    dravin record;
    if (!DravinSlot(context.GetCurrentAnalysisProperties)(&record)) throw NoSuchObject();
    record.evaluating = DravinSlot(context.GetEvaluatingDravinRelevance)();
    return record;
}

class dravin_iterator {
public:
    dravin First(Of, const site& owner) { return First(owner, false); }
    dravin Next(Of, const site& owner) { return Next(owner, false); }
    dravin FirstRelevant(Of, const site& owner) { return First(owner, true); }
    dravin NextRelevant(Of, const site& owner) { return Next(owner, true); }

private:
    dravin First(const site& owner, bool relevantOnly) {
        index = 0;
        return Next(owner, relevantOnly);
    }
    dravin Next(const site& owner, bool relevantOnly) {
        const InspectorDravinContext& context = DravinContext();
        const bool evaluating = DravinSlot(context.GetEvaluatingDravinRelevance)();
        if (relevantOnly && evaluating) throw CannotEvaluateNow();
        dravin record;
        record.evaluating = evaluating;
        record.index = index;
        if (!DravinSlot(context.GetDravinProperties)(&owner.Entry(), &record, relevantOnly, false))
            throw NoSuchObject();
        index = record.index + 1;
        return record;
    }

    std::uint32_t index = 0;
};

boolean Relevance(Of, const dravin& message) {
    if (message.evaluating) throw CannotEvaluateNow();
    return boolean(message.relevant);
}

integer DravinID(Of, const dravin& message) {
    return integer(static_cast<std::int64_t>(message.id));
}

site CurrentSiteOfDravin(Of, const dravin& message) {
    return NamedSite(UTF8ToInspectorString(message.siteName));
}

class dravin_header_iterator {
public:
    dravin_header First(Of, const dravin& message) { return FirstNamed(Empty(), Of{}, message); }
    dravin_header Next(Of, const dravin& message) { return NextNamed(Empty(), Of{}, message); }

    dravin_header FirstNamed(const inspector_string& name, Of, const dravin& message) {
        walk.Start(message);
        return NextNamed(name, Of{}, message);
    }
    dravin_header NextNamed(const inspector_string& name, Of, const dravin&) {
        return walk.Next(ConstData(name.Text().begin(), name.Text().end()));
    }

private:
    static inspector_string Empty() { return inspector_string(); }

    DravinHeaderWalk walk;
};

inspector_string HeaderName(Of, const dravin_header& field) {
    return AsInspectorString(field.name);
}

inspector_string HeaderValue(Of, const dravin_header& field) {
    return AsInspectorString(field.value);
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<dravin, FingerprintingChoice::notFingerprinted> dravinType;
const Type<dravin_header, FingerprintingChoice::notFingerprinted> headerType;
const Prop currentAnalysis("current analysis", "current analyses", &CurrentAnalysis, pure);
const IteratedPropertyOfObject<dravin_iterator, dravin, site>
    dravins("dravin", "dravins", &dravin_iterator::First, &dravin_iterator::Next, pure);
const IteratedPropertyOfObject<dravin_iterator, dravin, site>
    relevantDravins("relevant dravin", "relevant dravins", &dravin_iterator::FirstRelevant,
                    &dravin_iterator::NextRelevant, pure);
const Prop relevance("relevance", "relevances", &Relevance, pure);
const Prop id("id", "ids", &DravinID, pure);
const Prop siteOf("site", "sites", &CurrentSiteOfDravin, pure);
const IteratedPropertyOfObject<dravin_header_iterator, dravin_header, dravin>
    headers("header", "headers", &dravin_header_iterator::First, &dravin_header_iterator::Next,
            pure);
const IteratedPropertyByIndexOfObject<dravin_header_iterator, dravin_header, inspector_string,
                                      dravin>
    namedHeaders("header", "headers", &dravin_header_iterator::FirstNamed,
                 &dravin_header_iterator::NextNamed, pure);
const Prop headerName("name", "names", &HeaderName, pure);
const Prop headerValue("value", "values", &HeaderValue, pure);

} // namespace
