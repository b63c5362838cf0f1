// The relevance type "html": the "html" world property, the casts to and from strings and html,
// and "&" with strings and html.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/html/HTMLEscaping.h"
#include "relevance/inspectors/html/HTMLRope.h"

namespace {

using Text = inspector_string;
using HTML = html_rope;

const Type<HTML, FingerprintingChoice::notFingerprinted> html_rope_type;
// The argument becomes markup unescaped: html "<b>" stays "<b>", while the cast from string below
// turns the same text into "&lt;b&gt;".
const NamedGlobalProperty<HTML> makeHTMLRope("html", "htmls", &html_rope_of,
                                             DependsOnlyOnParameters);
// The two casts differ once text was escaped: "a<b" cast to html gives "a&lt;b" as string and
// "a<b" again as decoded string.
const Cast<HTML, Text> makeString1("string", &AsString, DependsOnlyOnParameters);
const Cast<HTML, Text> makeString2("decoded string", &AsDecodedString, DependsOnlyOnParameters);
const Cast<Text, HTML> makeHTML1("html", &AsHTML, DependsOnlyOnParameters);
const Cast<HTML, HTML> makeHTML2("html", &HTMLAsHTML, DependsOnlyOnParameters);
// All three registrations name the overloaded Concatenate; the operand types in the template
// arguments decide which overload is taken.
const OperatorConcatenate<HTML, Text, HTML> concatenate1(DependsOnlyOnParameters, &Concatenate);
const OperatorConcatenate<Text, HTML, HTML> concatenate2(DependsOnlyOnParameters, &Concatenate);
const OperatorConcatenate<HTML, HTML, HTML> concatenate3(DependsOnlyOnParameters, &Concatenate);

} // namespace
