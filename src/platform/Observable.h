#pragma once

#include <utility>

// Setters of observable properties: store the value and emit its change signal only when it
// differs by the value's own equality (pointers by identity, lists element by element,
// optionals absent == absent). A null object is a notifier not made yet: nobody listens.
template <typename Object, typename Field, typename Value, typename Signal>
bool setObservable(Object* object, Field& field, Value&& value, Signal signal)
{
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    if (object)
        (object->*signal)();
    return true;
}

// For records without equality: every assignment notifies.
template <typename Object, typename Field, typename Value, typename Signal>
void setObservableAlways(Object* object, Field& field, Value&& value, Signal signal)
{
    field = std::forward<Value>(value);
    if (object)
        (object->*signal)();
}
