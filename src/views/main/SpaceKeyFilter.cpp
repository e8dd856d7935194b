/*
 * Offers a plain Space press to the handler when it is aimed at the window of one content widget.
 * The filter sits on the application object, so events reach it before their receivers; each check
 * in eventFilter that fails returns false and the key goes on as usual. Only a handler that
 * answers true stops the event there.
 */
#include "views/main/SpaceKeyFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

SpaceKeyFilter::SpaceKeyFilter(QWidget* content, std::function<bool()> handle)
    : QObject(content), content_(content), handle_(std::move(handle))
{
    qApp->installEventFilter(this);
}

SpaceKeyFilter::~SpaceKeyFilter()
{
    qApp->removeEventFilter(this);
}

bool SpaceKeyFilter::isTextInput(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool SpaceKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // content_ turns null once the widget is destroyed, and the widget check is what makes the
    // cast below valid.
    if (event->type() != QEvent::KeyPress || !content_ || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked out, so it does not disqualify a Space; Shift+Space keeps its
    // Shift bit and passes on.
    if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* target = static_cast<QWidget*>(watched);
    // Only keys meant for this content's window, and never those a text field is typing into.
    if (target->window() != content_->window() || !content_->isVisible() || isTextInput(target))
        return false;
    // The window itself counts too, since it receives the keys when no widget in it has focus.
    if (target != content_ && !content_->isAncestorOf(target) && target != content_->window())
        return false;
    return handle_();
}
