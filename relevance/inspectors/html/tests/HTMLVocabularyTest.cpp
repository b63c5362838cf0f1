// The html families in the global registry: types, casts, operators and aggregates with the
// types and fingerprints they were registered with, and the element inspectors in their order
// of registration.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corevocabulary;

namespace {

const FingerprintFunction parameters = &DependsOnlyOnParameters;

TEST(HTMLVocabulary, TypesCastsAndOperators) {
    for (const char* name : {"html", "html attribute list"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TypeNamed(name).Parent(), nullptr);
        EXPECT_EQ(TypeNamed(name).Fingerprint(), nullptr);
    }
    ExpectCasts({
        {"html", "string", "string", parameters},
        {"html", "decoded string", "string", parameters},
        {"string", "html", "html", parameters},
        {"html", "html", "html", parameters},
    });
    ExpectOperators({
        {BinaryOperatorID::concatenate, "html", "string", "html", parameters},
        {BinaryOperatorID::concatenate, "string", "html", "html", parameters},
        {BinaryOperatorID::concatenate, "html", "html", "html", parameters},
    });
    // html is no rope to the engine
    EXPECT_FALSE(TypeNamed("html").InheritsFrom(TypeNamed("rope")));
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::contains, "html", "string"));
}

TEST(HTMLVocabulary, WorldPropertyAndAggregates) {
    ExpectProperties({
        {"", "html", "htmls", "string", "html", parameters},
        {"( string, string )", "attr list", "attr lists", "", "html attribute list", parameters},
        {"html", "concatenation", "concatenations", "", "html", parameters},
        {"html", "concatenation", "concatenations", "string", "html", parameters},
        {"string", "concatenation", "concatenations", "html", "html", parameters},
        {"html", "concatenation", "concatenations", "html", "html", parameters},
        {"html", "html concatenation", "html concatenations", "", "html", parameters},
        {"html", "html concatenation", "html concatenations", "string", "html", parameters},
    });
    EXPECT_TRUE(PropertyOf("html", "concatenation").iterated);
    EXPECT_EQ(PropertyOf("( string, string )", "attr list").stateSize,
              PropertyOf("( string, string )", "attr lists").stateSize);
}

struct Registered {
    std::string singular, plural, index, object, result;
    bool operator==(const Registered&) const = default;
};

void PrintTo(const Registered& r, std::ostream* out) {
    *out << r.singular << '/' << r.plural << " [" << r.index << "] of [" << r.object << "] -> "
         << r.result;
}

// The element inspectors and lists in their order of registration, as the tables give them.
std::vector<Registered> ElementInspectors() {
    const std::string S = "string", H = "html";
    std::vector<Registered> expected = {
        {"html tag", "html tags", S, S, H},
        {"html tag", "html tags", S, H, H},
        {"html tag", "html tags", "( string, string )", "", H},
        {"html tag", "html tags", "( string, html )", "", H},
        {"html tag", "html tags", "( string, html attribute list )", "", H},
        {"html tag", "html tags", "( string, html attribute list, string )", "", H},
        {"html tag", "html tags", "( string, html attribute list, html )", "", H},
    };
    struct Row {
        const char* singular;
        const char* plural;
    };
    const Row rows[] = {
        {"html", "htmls"},
        {"head", "heads"},
        {"title", "titles"},
        {"meta", "metas"},
        {"body", "bodys"},
        {"div", "divs"},
        {"span", "spans"},
        {"address", "addresss"},
        {"h1", "h1s"},
        {"h2", "h2s"},
        {"h3", "h3s"},
        {"h4", "h4s"},
        {"h5", "h5s"},
        {"h6", "h6s"},
        {"em", "ems"},
        {"strong", "strongs"},
        {"dfn", "dfns"},
        {"code", "codes"},
        {"samp", "samps"},
        {"kbd", "kbds"},
        {"var", "vars"},
        {"cite", "cites"},
        {"abbr", "abbrs"},
        {"acronym", "acronyms"},
        {"blockquote", "blockquotes"},
        {"q", "qs"},
        {"sub", "subs"},
        {"sup", "sups"},
        {"p", "ps"},
        {"br", "brs"},
        {"pre", "pres"},
        {"ins", "inss"},
        {"del", "dels"},
        {"ul", "uls"},
        {"ol", "ols"},
        {"li", "lis"},
        {"dt", "dts"},
        {"dd", "dds"},
        {"table", "tables"},
        {"caption", "captions"},
        {"thead", "theads"},
        {"tfoot", "tfoots"},
        {"tbody", "tbodys"},
        {"colgroup", "colgroups"},
        {"col", "cols"},
        {"tr", "trs"},
        {"th", "ths"},
        {"td", "tds"},
        {"anchor", "anchors"},
        {"link", "links"},
        {"base", "bases"},
        {"tt", "tts"},
        {"italic", "italics"},
        {"b", "bs"},
        {"big", "bigs"},
        {"small", "smalls"},
        {"hr", "hrs"},
    };
    for (const Row& row : rows) {
        const std::string name = row.singular;
        if (name == "br" || name == "hr") {
            expected.push_back({row.singular, row.plural, "", "", H});
            expected.push_back({row.singular, row.plural, S, "", H});
            continue;
        }
        expected.push_back({row.singular, row.plural, "", S, H});
        expected.push_back({row.singular, row.plural, "", H, H});
        expected.push_back({row.singular, row.plural, S, S, H});
        expected.push_back({row.singular, row.plural, S, H, H});
        if (name != "del") continue;
        for (const Row list :
             {Row{"unordered list", "unordered lists"}, Row{"ordered list", "ordered lists"},
              Row{"definition list", "definition lists"}}) {
            expected.push_back({list.singular, list.plural, "", S, H});
            expected.push_back({list.singular, list.plural, S, S, H});
            expected.push_back({list.singular, list.plural, "", H, H});
            expected.push_back({list.singular, list.plural, S, H, H});
        }
    }
    return expected;
}

TEST(HTMLVocabulary, ElementInspectorsAreRegisteredInTheTablesOrder) {
    std::vector<Registered> all;
    std::vector<FingerprintFunction> fingerprints;
    Registry().PropertyRegistrations().ForEach([&](const PropertyRegistration& r) {
        all.push_back({r.singular, r.plural, r.indexTypeName, r.objectTypeName, r.resultTypeName});
        fingerprints.push_back(r.accessor.fingerprint);
    });
    const std::vector<Registered> expected = ElementInspectors();
    ASSERT_EQ(expected.size(), 7u + 55 * 4 + 2 * 2 + 3 * 4);
    std::size_t first = 0;
    while (first < all.size() && all[first].singular != "html tag")
        ++first;
    ASSERT_LE(first + expected.size(), all.size());
    const std::vector<Registered> registered(all.begin() + first,
                                             all.begin() + first + expected.size());
    EXPECT_EQ(registered, expected);
    for (std::size_t i = first; i < first + expected.size(); ++i)
        EXPECT_EQ(fingerprints[i], parameters) << all[i].singular;
    // and every one of them resolves in the linked registry
    for (const Registered& r : expected)
        EXPECT_NO_THROW(PropertyOf(r.object.c_str(), r.singular.c_str(), r.index.c_str()))
            << r.singular << " of " << r.object << " [" << r.index << "]";
}

} // namespace
