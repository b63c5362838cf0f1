// The relevance types "mode" and "mode_mask": the special bits and the three masks of a mode, the
// bits of a mask, and the casts that print them. The properties carry no fingerprint function,
// so their results are never taken as unchanged; the casts depend only on the value.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/filemode/FileMode.h"

namespace {

using ModeText = inspector_string (*)(const mode&);
using MaskText = inspector_string (*)(const mode_mask&);
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<mode, FingerprintingChoice::fingerprinted> modeType;
const Type<mode_mask, FingerprintingChoice::fingerprinted> modeMaskType;
const Prop setuid("setuid", "setuids", &setuid_of_mode, UnknownDependency);
const Prop setgid("setgid", "setgids", &setgid_of_mode, UnknownDependency);
const Prop sticky("sticky", "stickies", &sticky_of_mode, UnknownDependency);
const Prop userMask("user mask", "user masks", &usermask_of_mode, UnknownDependency);
const Prop groupMask("group mask", "group masks", &groupmask_of_mode, UnknownDependency);
const Prop otherMask("other mask", "other masks", &othermask_of_mode, UnknownDependency);
const Prop read("read", "reads", &read_of_mask, UnknownDependency);
const Prop write("write", "writes", &write_of_mask, UnknownDependency);
const Prop execute("execute", "executes", &execute_of_mask, UnknownDependency);
const Cast<mode, inspector_string> modeAsString("string", ModeText(&AsString), pure);
const Cast<mode, inspector_string> modeAsOctal("octal string", &AsOctalString, pure);
const Cast<mode_mask, integer> maskAsInteger("integer", &AsInteger, pure);
const Cast<mode_mask, inspector_string> maskAsString("string", MaskText(&AsString), pure);

} // namespace
