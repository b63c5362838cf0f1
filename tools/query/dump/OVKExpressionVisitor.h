// OVKExpressionVisitor: records which registered types, properties, casts and operators the
// questions of one ovk run use, and writes the inspector catalogue of exactly those when it is
// destroyed. The catalogue is switched on by the environment variable OVKDumpInspectorsFilePath
// (SetDumpFile); it lists registrations, never values.
//
// Calling order: construct, SetDumpFile, then per question Reset with each piece of its text and
// one Visit of its bound expression when it parses; destruction writes the catalogue.
#pragma once

#include "agent/eval/questions/QuestionAsker.h"
#include "tools/query/dump/CoutLineReceiver.h"
#include "tools/query/dump/PropertyPointer.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TypeRegistry;
struct TypeRegistration;
struct PropertyRegistration;
struct CastRegistration;
struct UnaryOperatorRegistration;
struct BinaryOperatorRegistration;

class OVKExpressionVisitor : public ResettableExpressionVisitor {
public:
    // The kinds of recorded use; each is the index of its map in both groups of maps.
    enum Kind : std::size_t {
        propertyKind = 0,
        castKind = 1,
        unaryKind = 2,
        binaryByLeftKind = 3,
        binaryByRightKind = 4,
        kindCount = 5,
    };

    OVKExpressionVisitor() = default;
    OVKExpressionVisitor(const OVKExpressionVisitor&) = delete;
    OVKExpressionVisitor& operator=(const OVKExpressionVisitor&) = delete;
    // Writes the catalogue when this visitor switched it on, then closes the catalogue file.
    // Never throws.
    ~OVKExpressionVisitor() override;

    // Switches the catalogue on: when OVKDumpInspectorsFilePath names a path, whatever file or
    // link is there is removed and the catalogue file is opened (standard output when it cannot
    // be). Returns whether the catalogue is on. A folder at the path, or a failure to remove the
    // old entry, throws InvalidInspectorsDumpFile and leaves the catalogue off; a folder is never
    // deleted.
    bool SetDumpFile();

    // Records what the tree under `root` uses; nodes already visited since the last Reset are
    // skipped. Does nothing while the catalogue is off.
    void Visit(const Expression& root) override;
    // Forgets the visited nodes (called for every piece of question text).
    void Reset() override { visited.clear(); }
    // The hook for a single expression: nothing is recorded there.
    // optional: the dump records only the expression kinds it prints; a node of any other kind adds
    // nothing to it
    virtual void VisitGenericExpression(const Expression*) {}

    // The nodes of the tree under `root` not visited yet, breadth-first, each once; marks them.
    std::vector<const Expression*> ExpressionsToVisit(const Expression& root);

    // Whether a registration was used in a recorded expression (as the thing an expression
    // applies to) ...
    bool PropertyRegistrationInExpressionsMap(const PropertyRegistration& r) const;
    bool CastRegistrationInExpressionsMap(const CastRegistration& r) const;
    bool UnaryRegistrationInExpressionsMap(const UnaryOperatorRegistration& r) const;
    bool BinaryRegistrationInExpressionMap(const BinaryOperatorRegistration& r) const;
    // ... and as the way a value of its result type was created.
    bool PropertyRegistrationInCreationsMap(const PropertyRegistration& r) const;
    bool CastRegistrationInCreationsMap(const CastRegistration& r) const;
    bool UnaryRegistrationInCreationsMap(const UnaryOperatorRegistration& r) const;
    bool BinaryRegistrationInCreationsMap(const BinaryOperatorRegistration& r) const;

    // The writers of the catalogue, called from the destructor.
    std::map<std::string, const TypeRegistration*> DumpTypes(TypeRegistry& registry);
    void DumpCreationTechniques(TypeRegistry& registry, const TypeRegistration& type);
    void DumpProperties(TypeRegistry& registry, const TypeRegistration& type);
    void DumpWorldProperties(TypeRegistry& registry);
    void DumpKeys(TypeRegistry& registry);

    // Whether the process has a catalogue file open.
    static bool HasDumpFile() { return m_dumpInspectorsFile != nullptr; }

private:
    using ExpressionsMap = std::map<std::string, PropertyPointerSet, std::less<>>;
    using CreationsMap = std::map<std::string, PropertyCreationSet, std::less<>>;

    void Record(const Expression& node);
    void AddExpression(Kind kind, std::string_view key, std::unique_ptr<PropertyPointer> entry);
    void AddCreation(Kind kind, std::string_view resultType, std::string_view typeName,
                     std::unique_ptr<PropertyPointer> entry);
    bool InExpressions(Kind kind, std::string_view key, const PropertyPointer& entry) const;
    bool InCreations(Kind kind, std::string_view resultType, std::string_view typeName,
                     const PropertyPointer& entry) const;

    void Write(std::string_view text);
    void LineBreak();
    // Sorts `lines` byte-wise and writes each with its "\n".
    void WriteSorted(std::vector<std::string>& lines);
    void WriteCatalogue();

    std::set<std::string> typeNames;
    std::set<const Expression*> visited;
    std::array<ExpressionsMap, kindCount> expressionsMaps;
    std::array<CreationsMap, kindCount> creationsMaps;
    std::set<std::string> worldPropertyPhrases;
    bool dumping = false;

    // The catalogue's output, one per process.
    static std::unique_ptr<CoutLineReceiver> m_dumpInspectorsFile;
};
