// Reading a "__LockState" value text into its kind and, for a dated lock, its end.
#include "relevance/inspectors/actions/ActionLockValue.h"

#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "relevance/inspectors/actions/ActionVocabulary.h"

ActionLockValue ReadActionLockValue(const UStringRef<UTF8>& text) {
    ActionLockValue value;
    if (EqualIgnoringCase(text, cActionLockIndefiniteValue)) {
        value.kind = ActionLockValue::Kind::indefinite;
    } else if (EqualIgnoringCase(text, cActionLockUnlockedValue)) {
        value.kind = ActionLockValue::Kind::unlocked;
    } else {
        value.kind = ActionLockValue::Kind::dated;
        value.end = Instant(TextToTime(text));
    }
    return value;
}
