// The "smf snapshot" of an instance (its name, also its "string", and its parts: the instance
// part, then the service part) and the "smf snapshot part" (its property groups, walked or by
// name); the ways back from a part to its snapshot and from a group to its part; and the
// snapshots of an instance with the way back to the instance.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/smf/SMFValues.h"

namespace {

inspector_string name_of_smf_snapshot(Of, const smf_snapshot& s) {
    return SMFText(SolSCF::getName(*s.snapshot));
}

inspector_string smf_snapshot_as_string(const smf_snapshot& s) {
    return name_of_smf_snapshot(Of{}, s);
}

smf_snapshot_part PartOf(SharingPtr<SolSCF::Snaplevel> level, const smf_snapshot& s) {
    return smf_snapshot_part(level, s.snapshot);
}

class part_of_snapshot_iterator {
public:
    smf_snapshot_part First(Of, const smf_snapshot& s) {
        position = 0;
        return Next(Of{}, s);
    }
    smf_snapshot_part Next(Of, const smf_snapshot& s) {
        if (position > 1) throw NoSuchObject();
        auto level = position == 0 ? s.getInstanceSnaplevel() : s.getServiceSnaplevel();
        ++position;
        return PartOf(level, s);
    }

private:
    int position = 0;
};

smf_snapshot_part instance_part_of_smf_snapshot(Of, const smf_snapshot& s) {
    return PartOf(s.getInstanceSnaplevel(), s);
}

smf_snapshot_part service_part_of_smf_snapshot(Of, const smf_snapshot& s) {
    return PartOf(s.getServiceSnaplevel(), s);
}

smf_snapshot parent_snapshot_of_smf_snapshot_part(Of, const smf_snapshot_part& p) {
    auto shared = p.snapshot;
    return smf_snapshot(shared);
}

class smf_property_group_of_snapshot_part_iterator
    : public SolSCF::IteratorWrapper<SolSCF::PropertyGroupOfSnaplevelIteratorTraits> {
public:
    smf_property_group First(Of, const smf_snapshot_part& p) {
        init(p.level->localScope(), p.level, true);
        return Next(Of{}, p);
    }
    smf_property_group Next(Of, const smf_snapshot_part& p) {
        auto group = SolSCF::PropertyGroup::create(scope_, true);
        if (!next(*group)) throw NoSuchObject();
        return smf_property_group(group, p.snapshot);
    }
};

smf_property_group named_property_group_of_smf_snapshot_part(const inspector_string& key, Of,
                                                             const smf_snapshot_part& p) {
    auto group =
        SMFNamedChild<SolSCF::PropertyGroup, SolSCF::Snaplevel>(p.level, key, &SolSCF::getNamedPG);
    return smf_property_group(group, p.snapshot);
}

smf_snapshot_part parent_snapshot_part_of_smf_property_group(Of, const smf_property_group& g) {
    auto level = SolSCF::Snaplevel::create(g.group->localScope(), true);
    if (SolSCF::getParentSnaplevel(*g.group, *level)) throw NoSuchObject();
    return smf_snapshot_part(level, g.snapshot);
}

class smf_snapshot_of_instance_iterator
    : public SMFChildIterator<SolSCF::SnapshotOfInstanceIteratorTraits, smf_snapshot> {
public:
    smf_snapshot First(Of, const smf_instance& i) { return Start(i.instance); }
    smf_snapshot Next(Of, const smf_instance&) { return Step(); }
};

smf_snapshot named_snapshot_of_smf_instance(const inspector_string& key, Of,
                                            const smf_instance& i) {
    auto snapshot = SMFNamedChild(i.instance, key, &SolSCF::getNamedSnapshot);
    return smf_snapshot(snapshot);
}

smf_instance parent_instance_of_smf_snapshot(Of, const smf_snapshot& s) {
    auto instance = SolSCF::Instance::create(s.snapshot->localScope(), true);
    SolSCF::getParent(*s.snapshot, *instance);
    return smf_instance(instance);
}

const Type<smf_snapshot, FingerprintingChoice::notFingerprinted> smfSnapshotType;
const Prop nameOfSMFSnapshot("name", "names", &name_of_smf_snapshot);
const Cast<smf_snapshot, inspector_string> smfSnapshotAsString("string", &smf_snapshot_as_string,
                                                               DependsOnlyOnParameters);
const IteratedPropertyOfObject<part_of_snapshot_iterator, smf_snapshot_part, smf_snapshot>
    partsOfSMFSnapshot("part", "parts", &part_of_snapshot_iterator::First,
                       &part_of_snapshot_iterator::Next);
const Prop instancePartOfSMFSnapshot("instance part", "instance parts",
                                     &instance_part_of_smf_snapshot);
const Prop servicePartOfSMFSnapshot("service part", "service parts", &service_part_of_smf_snapshot);
const Prop parentSnapshotOfSMFSnapshotPart("parent snapshot", "parent snapshots",
                                           &parent_snapshot_of_smf_snapshot_part);
const Type<smf_snapshot_part, FingerprintingChoice::notFingerprinted> smfSnapshotPartType;
const IteratedPropertyOfObject<smf_property_group_of_snapshot_part_iterator, smf_property_group,
                               smf_snapshot_part>
    propertyGroupsOfSMFSnapshotPart("property group", "property groups",
                                    &smf_property_group_of_snapshot_part_iterator::First,
                                    &smf_property_group_of_snapshot_part_iterator::Next);
const Prop namedPropertyGroupOfSMFSnapshotPart("property group", "property groups",
                                               &named_property_group_of_smf_snapshot_part);
const Prop parentSnapshotPartOfSMFPropertyGroup("parent snapshot part", "parent snapshot parts",
                                                &parent_snapshot_part_of_smf_property_group);
const IteratedPropertyOfObject<smf_snapshot_of_instance_iterator, smf_snapshot, smf_instance>
    snapshotsOfSMFInstance("snapshot", "snapshots", &smf_snapshot_of_instance_iterator::First,
                           &smf_snapshot_of_instance_iterator::Next);
const Prop namedSnapshotOfSMFInstance("snapshot", "snapshots", &named_snapshot_of_smf_instance);
const Prop parentInstanceOfSMFSnapshot("parent instance", "parent instances",
                                       &parent_instance_of_smf_snapshot);

} // namespace
