/*
 * Keeps one process-wide editing flag, created on first use.
 */
#include "views/common/TextEditingState.h"

#include "platform/Observable.h"

TextEditingState& TextEditingState::shared()
{
    // Never deleted, so late callers at exit still find it.
    static TextEditingState* state = new TextEditingState;
    return *state;
}

void TextEditingState::setIsEditing(bool value)
{
    setObservable(this, isEditing_, value, &TextEditingState::isEditingChanged);
}
