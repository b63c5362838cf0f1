// OVKExpressionVisitor: writing the inspector catalogue from the type registry's five
// registration lists, filtered by what the run recorded. Every listing is sorted by the bytes of
// its whole lines.
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/RegistrationRecords.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "tools/query/dump/OVKExpressionVisitor.h"

#include <algorithm>

namespace {

std::string Text(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

// "Named", "Numbered", "Plain" or "Indexed", from the index type name.
std::string FormWord(const PropertyRegistration& r) {
    const std::string index = Text(r.indexTypeName);
    if (index == "string") return "Named";
    if (index == "integer") return "Numbered";
    if (index.empty()) return "Plain";
    return "Indexed";
}

// " <index type>" for an indexed property, else nothing.
std::string IndexPart(const PropertyRegistration& r) {
    return IsEmpty(r.indexTypeName) ? std::string() : " <" + Text(r.indexTypeName) + ">";
}

std::string Bracketed(const char* typeName) {
    return "<" + Text(typeName) + ">";
}

} // namespace

void OVKExpressionVisitor::Write(std::string_view text) {
    m_dumpInspectorsFile->Receive(ConstData(text));
}

void OVKExpressionVisitor::LineBreak() {
    m_dumpInspectorsFile->ReceiveLineBreak(Range<std::uint64_t>());
}

void OVKExpressionVisitor::WriteSorted(std::vector<std::string>& lines) {
    // std::string orders by unsigned bytes, a proper prefix first.
    std::sort(lines.begin(), lines.end());
    for (std::string& line : lines)
        Write(line.append("\n"));
}

void OVKExpressionVisitor::WriteCatalogue() {
    TypeRegistry& registry = GetEngineContext().GetUnvalidatedTypeRegistry();
    const std::map<std::string, const TypeRegistration*> types = DumpTypes(registry);
    Write("\nCreation techniques & properties of each type:\n");
    for (const auto& [name, type] : types) {
        std::string heading = "\n  Type <" + name + ">";
        if (!IsEmpty(type->parentTypeName))
            heading += " (derives from " + Text(type->parentTypeName) + ")";
        Write(heading);
        LineBreak();
        DumpCreationTechniques(registry, *type);
        DumpProperties(registry, *type);
    }
    DumpWorldProperties(registry);
    DumpKeys(registry);
    LineBreak();
}

std::map<std::string, const TypeRegistration*>
OVKExpressionVisitor::DumpTypes(TypeRegistry& registry) {
    Write("Types & Derived Types {<typename> [(derives from <basetypename>]}\n");
    std::map<std::string, const TypeRegistration*> types;
    registry.TypeRegistrations().ForEach([&](const TypeRegistration& r) {
        if (IsEmpty(r.typeName) || typeNames.count(r.typeName) == 0) return;
        types.emplace(r.typeName, &r);
    });
    std::vector<std::string> lines;
    for (const auto& [name, type] : types) {
        std::string line = "\t" + name;
        if (!IsEmpty(type->parentTypeName))
            line += " (derives from\t" + Text(type->parentTypeName) + ")";
        lines.push_back(std::move(line));
    }
    WriteSorted(lines);
    return types;
}

void OVKExpressionVisitor::DumpCreationTechniques(TypeRegistry& registry,
                                                  const TypeRegistration& type) {
    const std::string_view name = type.typeName;
    Write("\t  Creation of <" + std::string(name) + ">: { key phrase, plural keyword, form}");
    LineBreak();
    std::vector<std::string> lines;
    registry.PropertyRegistrations().ForEach([&](const PropertyRegistration& r) {
        if (Text(r.resultTypeName) != name || !PropertyRegistrationInCreationsMap(r)) return;
        if (IsEmpty(r.objectTypeName))
            lines.push_back("\t\t" + Text(r.singular) + IndexPart(r) + ", " + Text(r.plural) +
                            ", " + FormWord(r) + "Global");
        else
            lines.push_back("\t\t" + Text(r.singular) + IndexPart(r) + " of " +
                            Bracketed(r.objectTypeName) + ", " + Text(r.plural) + ", " +
                            FormWord(r));
    });
    registry.CastRegistrations().ForEach([&](const CastRegistration& r) {
        if (Text(r.resultTypeName) != name || !CastRegistrationInCreationsMap(r)) return;
        lines.push_back("\t\t" + Bracketed(r.sourceTypeName) + " as " + Text(r.castName) +
                        ", , Cast");
    });
    registry.UnaryOperatorRegistrations().ForEach([&](const UnaryOperatorRegistration& r) {
        if (Text(r.resultTypeName) != name || !UnaryRegistrationInCreationsMap(r)) return;
        lines.push_back("\t\t- " + Bracketed(r.operandTypeName) + ", , UnaryOperator");
    });
    registry.BinaryOperatorRegistrations().ForEach([&](const BinaryOperatorRegistration& r) {
        if (Text(r.resultTypeName) != name || !BinaryRegistrationInCreationsMap(r)) return;
        lines.push_back("\t\t" + Bracketed(r.leftTypeName) + " " + r.id.Symbol() + " " +
                        Bracketed(r.rightTypeName) + ", , BinaryOperator");
    });
    WriteSorted(lines);
}

void OVKExpressionVisitor::DumpProperties(TypeRegistry& registry, const TypeRegistration& type) {
    const std::string name = type.typeName;
    const std::string bracketed = Bracketed(type.typeName);
    Write("\t  Properties of " + bracketed +
          ": { key phrase, plural keyword, form, <result type>}");
    LineBreak();
    std::vector<std::string> lines;
    registry.PropertyRegistrations().ForEach([&](const PropertyRegistration& r) {
        if (Text(r.objectTypeName) != name || !PropertyRegistrationInExpressionsMap(r)) return;
        lines.push_back("\t\t" + Text(r.singular) + IndexPart(r) + " of " + bracketed + ", " +
                        Text(r.plural) + ", " + FormWord(r) + ", " + Bracketed(r.resultTypeName));
    });
    registry.CastRegistrations().ForEach([&](const CastRegistration& r) {
        if (Text(r.sourceTypeName) != name || !CastRegistrationInExpressionsMap(r)) return;
        lines.push_back("\t\t" + bracketed + " as " + Text(r.castName) + ", , Cast, " +
                        Bracketed(r.resultTypeName));
    });
    registry.UnaryOperatorRegistrations().ForEach([&](const UnaryOperatorRegistration& r) {
        if (Text(r.operandTypeName) != name || !UnaryRegistrationInExpressionsMap(r)) return;
        lines.push_back("\t\t- " + bracketed + ", , UnaryOperator, " + Bracketed(r.resultTypeName));
    });
    registry.BinaryOperatorRegistrations().ForEach([&](const BinaryOperatorRegistration& r) {
        if (Text(r.leftTypeName) != name || !BinaryRegistrationInExpressionMap(r)) return;
        lines.push_back("\t\t" + bracketed + " " + r.id.Symbol() + " " +
                        Bracketed(r.rightTypeName) + ", , BinaryOperator, " +
                        Bracketed(r.resultTypeName));
    });
    WriteSorted(lines);
    LineBreak();
}

void OVKExpressionVisitor::DumpWorldProperties(TypeRegistry& registry) {
    Write("\nProperties of World { key phrase, plural keyword, form, <result type>}:");
    LineBreak();
    std::vector<std::string> lines;
    registry.PropertyRegistrations().ForEach([&](const PropertyRegistration& r) {
        if (!IsEmpty(r.objectTypeName)) return;
        if (worldPropertyPhrases.count(Text(r.singular)) == 0 &&
            worldPropertyPhrases.count(Text(r.plural)) == 0)
            return;
        lines.push_back("  " + Text(r.singular) + IndexPart(r) + ", " + Text(r.plural) + ", " +
                        FormWord(r) + "Global, " + Bracketed(r.resultTypeName));
    });
    WriteSorted(lines);
    LineBreak();
}

void OVKExpressionVisitor::DumpKeys(TypeRegistry& registry) {
    Write("\nKeywords { singular, plural, <creates a>, <from a>, form}:\n");
    std::vector<std::string> lines;
    registry.PropertyRegistrations().ForEach([&](const PropertyRegistration& r) {
        if (!PropertyRegistrationInExpressionsMap(r)) return;
        const std::string start = "      " + Text(r.singular) + ", " + Text(r.plural) + ", " +
                                  Bracketed(r.resultTypeName) + ", ";
        if (IsEmpty(r.objectTypeName))
            lines.push_back(start + "world , " + FormWord(r) + "Global");
        else
            lines.push_back(start + Bracketed(r.objectTypeName) + ", " + FormWord(r));
    });
    registry.CastRegistrations().ForEach([&](const CastRegistration& r) {
        if (!CastRegistrationInExpressionsMap(r)) return;
        lines.push_back("      as " + Text(r.castName) + ", , " + Bracketed(r.resultTypeName) +
                        ", " + Bracketed(r.sourceTypeName) + ", Cast");
    });
    WriteSorted(lines);
    LineBreak();
}
