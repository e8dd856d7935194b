#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Takes the Space key for a window's content. An application-wide event filter rather than a
// shortcut: it sees the key before the focused widget and lets it pass to a text field being
// edited (or whenever the handler declines), so the field still receives its spaces.
class SpaceKeyFilter : public QObject {
    Q_OBJECT
public:
    // `handle` answers true when it took the key.
    SpaceKeyFilter(QWidget* content, std::function<bool()> handle);
    ~SpaceKeyFilter() override;

    // A focused widget that takes typed text.
    static bool isTextInput(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> content_;
    std::function<bool()> handle_;
};
