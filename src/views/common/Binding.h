#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

// A view's handle on state that another object owns: read it and hear when it changes
// (Observed), and also write it (Binding). The owner makes the handles and hands them to a
// view at construction, so that the view keeps no reference to the owner itself. The owner
// outlives the views it hands handles to.
template <typename T>
class Observed {
public:
    using Getter = std::function<T()>;
    using Subscriber = std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)>;

    Observed() = default;
    Observed(Getter get, Subscriber subscribe) : get_(std::move(get)), subscribe_(std::move(subscribe)) {}

    // A property of a QObject: its getter and its change signal.
    template <typename Owner, typename Get, typename Signal>
    static Observed of(Owner* owner, Get get, Signal changed)
    {
        return Observed([owner, get] { return T((owner->*get)()); }, subscriber(owner, changed));
    }

    T value() const { return get_ ? get_() : T(); }
    // Calls `onChange` after each change while `context` lives; the value present now is not
    // reported.
    QMetaObject::Connection onChange(QObject* context, std::function<void()> onChange) const
    {
        return subscribe_ ? subscribe_(context, std::move(onChange)) : QMetaObject::Connection();
    }

protected:
    template <typename Owner, typename Signal>
    static Subscriber subscriber(Owner* owner, Signal changed)
    {
        return [owner, changed](QObject* context, std::function<void()> onChange) {
            return QObject::connect(owner, changed, context, std::move(onChange));
        };
    }

private:
    Getter get_;
    Subscriber subscribe_;
};

template <typename T>
class Binding : public Observed<T> {
public:
    using Setter = std::function<void(const T&)>;

    Binding() = default;
    Binding(typename Observed<T>::Getter get, Setter set, typename Observed<T>::Subscriber subscribe)
        : Observed<T>(std::move(get), std::move(subscribe)), set_(std::move(set))
    {
    }

    // A property of a QObject: getter, setter and change signal.
    template <typename Owner, typename Get, typename Set, typename Signal>
    static Binding of(Owner* owner, Get get, Set set, Signal changed)
    {
        return Binding([owner, get] { return T((owner->*get)()); },
                       [owner, set](const T& value) { (owner->*set)(value); },
                       Observed<T>::subscriber(owner, changed));
    }

    void set(const T& value) const
    {
        if (set_)
            set_(value);
    }

private:
    Setter set_;
};
