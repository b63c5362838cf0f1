// OVKExpressionVisitor: switching the catalogue on, and recording what expression trees use.
// The catalogue's writers are in OVKExpressionVisitorDump.cpp.
#include "tools/query/dump/OVKExpressionVisitor.h"

#include "foundation/io/fileio/FileOperations.h"
#include "relevance/engine/registry/RegistrationRecords.h"
#include "tools/query/dump/BoundNodeFacts.h"
#include "tools/query/dump/InvalidInspectorsDumpFile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

// Collects the registered properties, casts and operators that visited trees are bound to, and
// writes the catalogue on destruction. SetDumpFile has to come first: it opens the receiver that
// all visitors share, and without it Visit does nothing. Visit lists the nodes not seen before,
// and Record files their facts in two groups of maps, one keyed by the type applied to and one by
// the result type. The predicates at the end answer whether a registration was used by building
// the same keys and entries from it.
std::unique_ptr<CoutLineReceiver> OVKExpressionVisitor::m_dumpInspectorsFile;

namespace {

std::string_view View(ConstData bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

// A null name becomes zero bytes, since strlen must not be given null.
ConstData Bytes(const char* text) {
    return ConstData(text, text == nullptr ? 0 : std::strlen(text));
}

// A string_view must not be built from null. A null type name becomes the empty key, which is also
// the key of facts whose subject type is empty.
std::string_view View(const char* text) {
    return text == nullptr ? std::string_view() : std::string_view(text);
}

// Removes the file or link at `location`; a folder is refused, never deleted.
void RemoveOldCatalogue(const FileLocation& location, const std::string& localPath) {
    struct stat status {};
    // lstat describes a link itself, not its target, so a link to a folder is not refused here. A
    // failing lstat, as when nothing is at the path, is not an error.
    if (::lstat(location.LibPath().begin(), &status) == 0 && S_ISDIR(status.st_mode))
        throw InvalidInspectorsDumpFile(localPath);
    ForceNonexistence(location);
}

} // namespace

OVKExpressionVisitor::~OVKExpressionVisitor() {
    // Only a visitor whose own SetDumpFile succeeded writes. One that merely recorded while
    // another had the receiver open leaves it alone.
    if (!dumping || m_dumpInspectorsFile == nullptr) return;
    try {
        WriteCatalogue();
    } catch (...) {
        // The catalogue is a by-product of the run; a failure to write it ends it quietly.
    }
    // Runs after a failed write too. Destroying the receiver flushes and closes it, and a null
    // pointer makes Visit do nothing until SetDumpFile opens a new one.
    m_dumpInspectorsFile.reset();
}

// Answers false, leaving the catalogue off, when the variable is unset or empty. If the receiver
// is already open, the environment is not read again and this visitor just joins in.
bool OVKExpressionVisitor::SetDumpFile() {
    if (m_dumpInspectorsFile == nullptr) {
        const char* variable = std::getenv("OVKDumpInspectorsFilePath");
        if (variable == nullptr || *variable == '\0') return false;
        // Copied because later changes to the environment may overwrite the text getenv points to.
        const std::string localPath = variable;
        const FileLocation location(UnixPlatform::FileLocation(localPath.c_str()));
        try {
            // The removal has to come first, because NewOnly refuses a name that exists. If the
            // file still cannot be created, the receiver does not throw but writes to standard
            // output.
            RemoveOldCatalogue(location, localPath);
            // A new file only: a link planted after the old file's removal is not followed.
            m_dumpInspectorsFile =
                std::make_unique<CoutLineReceiver>(location, CoutLineReceiver::Creation::NewOnly);
        } catch (const InvalidInspectorsDumpFile&) {
            throw;
        } catch (...) {
            // Any other failure on the way is reported as the same exception type, with the path
            // as the environment gave it.
            throw InvalidInspectorsDumpFile(localPath);
        }
    }
    dumping = true;
    return true;
}

void OVKExpressionVisitor::Visit(const Expression& root) {
    if (m_dumpInspectorsFile == nullptr) return;
    for (const Expression* node : ExpressionsToVisit(root)) {
        try {
            Record(*node);
        } catch (const std::bad_alloc&) {
            // Running out of memory says nothing about the node, so it is passed on instead of
            // being taken for a missing registration.
            throw;
        } catch (...) {
            // A node whose registration cannot be found again is left out of the catalogue.
        }
    }
}

// Lists the root and its descendants breadth first, leaving out nodes already in visited, which is
// kept between calls. A root seen before gives an empty list. The walk does not recurse, so a very
// long chain of operators does not use up the stack.
std::vector<const Expression*> OVKExpressionVisitor::ExpressionsToVisit(const Expression& root) {
    std::vector<const Expression*> nodes;
    if (!visited.insert(&root).second) return nodes;
    nodes.push_back(&root);
    for (std::size_t levelStart = 0; levelStart < nodes.size();) {
        // The end of the level is fixed before its children are appended. A root with two children
        // and one grandchild gives the ranges 0 to 1, 1 to 3 and 3 to 4; then levelStart equals
        // the size, 4, and the loop ends. Indexes are used because push_back may move the
        // elements.
        const std::size_t levelEnd = nodes.size();
        for (std::size_t i = levelStart; i < levelEnd; ++i)
            for (const Expression* child : nodes[i]->GetLeaf())
                if (child != nullptr && visited.insert(child).second) nodes.push_back(child);
        levelStart = levelEnd;
    }
    return nodes;
}

void OVKExpressionVisitor::Record(const Expression& node) {
    const BoundNodeFacts facts = DescribeBoundNode(node);
    const std::string_view subject = View(facts.subjectType);
    const std::string_view result = View(facts.resultType);
    switch (facts.kind) {
    case BoundNodeFacts::Kind::Other:
        return;
    case BoundNodeFacts::Kind::Property:
    case BoundNodeFacts::Kind::Cast: {
        const Kind kind = facts.kind == BoundNodeFacts::Kind::Property ? propertyKind : castKind;
        typeNames.emplace(subject);
        AddExpression(kind, subject, std::make_unique<PropertyPointerConstData>(facts.name));
        // Each set owns its entries, so the second map needs an object of its own.
        AddCreation(kind, result, subject, std::make_unique<PropertyPointerConstData>(facts.name));
        if (facts.worldProperty) worldPropertyPhrases.emplace(View(facts.name));
        return;
    }
    case BoundNodeFacts::Kind::UnaryOperator: {
        const UnaryOperatorID id(static_cast<UnaryOperatorID::Value>(facts.operatorId));
        typeNames.emplace(subject);
        AddExpression(unaryKind, subject, std::make_unique<PropertyPointerUnaryOperator>(id));
        AddCreation(unaryKind, result, subject, std::make_unique<PropertyPointerUnaryOperator>(id));
        return;
    }
    case BoundNodeFacts::Kind::BinaryOperator: {
        const BinaryOperatorID id(static_cast<BinaryOperatorID::Value>(facts.operatorId));
        const std::string_view other = View(facts.otherType);
        typeNames.emplace(subject);
        AddExpression(binaryByLeftKind, subject,
                      std::make_unique<PropertyPointerBinaryOperator>(id, other));
        AddCreation(binaryByLeftKind, result, subject,
                    std::make_unique<PropertyPointerBinaryOperator>(id, other));
        // An operator on types A and B is filed under A by left with B in the entry, and under B
        // by right with A in the entry. With the same type on both sides, the entry by left
        // already says everything.
        if (subject == other) return;
        typeNames.emplace(other);
        AddExpression(binaryByRightKind, other,
                      std::make_unique<PropertyPointerBinaryOperator>(id, subject));
        AddCreation(binaryByRightKind, result, other,
                    std::make_unique<PropertyPointerBinaryOperator>(id, subject));
        return;
    }
    }
}

void OVKExpressionVisitor::AddExpression(Kind kind, std::string_view key,
                                         std::unique_ptr<PropertyPointer> entry) {
    ExpressionsMap& map = expressionsMaps[kind];
    auto found = map.find(key);
    // The key is copied into a string only when the type is new to the map.
    if (found == map.end()) found = map.emplace(std::string(key), PropertyPointerSet()).first;
    // An entry equal to a recorded one is dropped.
    found->second.insert(std::move(entry));
}

void OVKExpressionVisitor::AddCreation(Kind kind, std::string_view resultType,
                                       std::string_view typeName,
                                       std::unique_ptr<PropertyPointer> entry) {
    CreationsMap& map = creationsMaps[kind];
    auto found = map.find(resultType);
    if (found == map.end())
        found = map.emplace(std::string(resultType), PropertyCreationSet()).first;
    // The type name is stored beside the entry because the map's key is the result type: the same
    // phrase on two object types makes two creations.
    found->second.insert(PropertyCreation{std::string(typeName), std::move(entry)});
}

bool OVKExpressionVisitor::InExpressions(Kind kind, std::string_view key,
                                         const PropertyPointer& entry) const {
    const ExpressionsMap& map = expressionsMaps[kind];
    const auto found = map.find(key);
    // The set is searched through a plain pointer, so callers can pass a temporary entry. An
    // unknown key answers false and adds nothing to the map.
    return found != map.end() && found->second.find(&entry) != found->second.end();
}

bool OVKExpressionVisitor::InCreations(Kind kind, std::string_view resultType,
                                       std::string_view typeName,
                                       const PropertyPointer& entry) const {
    const CreationsMap& map = creationsMaps[kind];
    const auto found = map.find(resultType);
    return found != map.end() &&
           found->second.find(PropertyCreationRef{typeName, &entry}) != found->second.end();
}

// Record stores the phrase as the expression used it, so a property used only in the plural is
// found only by the second search. The index type is not part of the entry, so registrations that
// differ only in it get the same answer.
bool OVKExpressionVisitor::PropertyRegistrationInExpressionsMap(
    const PropertyRegistration& r) const {
    return InExpressions(propertyKind, View(r.objectTypeName),
                         PropertyPointerConstData(Bytes(r.singular))) ||
           InExpressions(propertyKind, View(r.objectTypeName),
                         PropertyPointerConstData(Bytes(r.plural)));
}

bool OVKExpressionVisitor::CastRegistrationInExpressionsMap(const CastRegistration& r) const {
    return InExpressions(castKind, View(r.sourceTypeName),
                         PropertyPointerConstData(Bytes(r.castName)));
}

bool OVKExpressionVisitor::UnaryRegistrationInExpressionsMap(
    const UnaryOperatorRegistration& r) const {
    return InExpressions(unaryKind, View(r.operandTypeName), PropertyPointerUnaryOperator(r.id));
}

// Mirrors the two ways Record files a binary operator: under the left type with the right one in
// the entry, and the reverse.
bool OVKExpressionVisitor::BinaryRegistrationInExpressionMap(
    const BinaryOperatorRegistration& r) const {
    return InExpressions(binaryByLeftKind, View(r.leftTypeName),
                         PropertyPointerBinaryOperator(r.id, View(r.rightTypeName))) ||
           InExpressions(binaryByRightKind, View(r.rightTypeName),
                         PropertyPointerBinaryOperator(r.id, View(r.leftTypeName)));
}

// The result type is the key here and the object type part of the entry, the other way round from
// the expressions maps. Both phrases are tried for the same reason as there.
bool OVKExpressionVisitor::PropertyRegistrationInCreationsMap(const PropertyRegistration& r) const {
    return InCreations(propertyKind, View(r.resultTypeName), View(r.objectTypeName),
                       PropertyPointerConstData(Bytes(r.singular))) ||
           InCreations(propertyKind, View(r.resultTypeName), View(r.objectTypeName),
                       PropertyPointerConstData(Bytes(r.plural)));
}

bool OVKExpressionVisitor::CastRegistrationInCreationsMap(const CastRegistration& r) const {
    return InCreations(castKind, View(r.resultTypeName), View(r.sourceTypeName),
                       PropertyPointerConstData(Bytes(r.castName)));
}

bool OVKExpressionVisitor::UnaryRegistrationInCreationsMap(
    const UnaryOperatorRegistration& r) const {
    return InCreations(unaryKind, View(r.resultTypeName), View(r.operandTypeName),
                       PropertyPointerUnaryOperator(r.id));
}

// The result type is the key in both searches; what changes is which operand type stands beside
// the entry and which one is inside it.
bool OVKExpressionVisitor::BinaryRegistrationInCreationsMap(
    const BinaryOperatorRegistration& r) const {
    return InCreations(binaryByLeftKind, View(r.resultTypeName), View(r.leftTypeName),
                       PropertyPointerBinaryOperator(r.id, View(r.rightTypeName))) ||
           InCreations(binaryByRightKind, View(r.resultTypeName), View(r.rightTypeName),
                       PropertyPointerBinaryOperator(r.id, View(r.leftTypeName)));
}
