#pragma once

#include <utility>

// Stores the value only when it differs by the value's own equality (pointers by identity,
// lists element by element, optionals absent == absent), and says whether it did: for fields
// whose change is told some other way, with others or in a batch.
template <typename Field, typename Value>
bool assignIfChanged(Field& field, Value&& value)
{
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    return true;
}

// Setters of observable properties: store the value and emit its change signal only when it
// differs. A null object is a notifier not made yet: nobody listens.
template <typename Object, typename Field, typename Value, typename Signal>
bool setObservable(Object* object, Field& field, Value&& value, Signal signal)
{
    if (!assignIfChanged(field, std::forward<Value>(value)))
        return false;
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
