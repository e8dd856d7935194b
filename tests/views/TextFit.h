/*
 * Checks a widget tree and returns one readable line per fault, or an empty list when there is
 * none. It gathers the visible descendants, tests each for its own text and its place in its
 * parent, then compares them in pairs. Sizes are read as they stand, so the layout must be done
 * before the call.
 */
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

// What a person would see cut off or overlapping among the widgets shown under `root`: a label
// or button smaller than its text, a widget reaching past the edge of the widget that holds it
// (a scroll area's content aside), and texts that lie over one another.
inline QStringList cutOffOrOverlapping(QWidget& root)
{
    QStringList faults;
    const auto describe = [](const QWidget* widget) {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        // One arg() call fills all three places together, so a "%1" inside a widget's text is not
        // taken for a place to fill.
        return QStringLiteral("%1 \"%2\" (%3)")
            .arg(QString::fromLatin1(widget->metaObject()->className()), text, widget->objectName());
    };
    const auto isText = [](const QWidget* widget) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            return !label->text().isEmpty();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            return !button->text().isEmpty();
        return false;
    };
    // Elided labels are made to shorten their text; they are seen through what they show.
    const auto elides = [](const QWidget* widget) { return widget->inherits("ElidedLabel"); };

    QList<QWidget*> shown;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        // Visibility is asked relative to root, so root itself need not be on screen. Windows of
        // their own are left out, as their parent does not clip them.
        if (!widget->isWindow() && widget->isVisibleTo(&root))
            shown.append(widget);
    }
    for (QWidget* widget : shown) {
        const QSize size = widget->size();
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && isText(label) && !elides(label)) {
            const QRect inside = label->contentsRect();
            if (label->wordWrap()) {
                // Wrapped text takes more lines when narrow, so the height decides: a text that
                // needs 48 pixels at the label's width is cut off in a label 32 high.
                if (label->heightForWidth(label->width()) > label->height())
                    faults << describe(label) + QStringLiteral(": lines cut off");
            } else if (!Qt::mightBeRichText(label->text())) {
                // Measured as a single line. Rich text never gets here, because its tags would be
                // measured as letters.
                const QFontMetrics metrics = label->fontMetrics();
                if (metrics.horizontalAdvance(label->text()) > inside.width() || metrics.height() > inside.height())
                    faults << describe(label) + QStringLiteral(": text cut off");
            }
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && isText(button)) {
            // The button's own minimum is used, since it can allow for more than the text, such as
            // the frame around it.
            const QSize needed = button->minimumSizeHint();
            if (size.width() < needed.width() || size.height() < needed.height())
                faults << describe(button) + QStringLiteral(": text cut off");
        }
        QWidget* holder = widget->parentWidget();
        // Content inside a scroll area's viewport may be larger than the viewport, because the
        // user can scroll to the rest.
        const bool scrolled = holder && holder->parentWidget()
                              && qobject_cast<QAbstractScrollArea*>(holder->parentWidget())
                              && holder == static_cast<QAbstractScrollArea*>(holder->parentWidget())->viewport();
        // Both rectangles are in the holder's coordinates: a widget at x 90 and 20 wide reaches
        // past a holder 100 wide.
        if (holder && !scrolled && !holder->rect().contains(widget->geometry()))
            faults << describe(widget) + QStringLiteral(": reaches past its holder");
    }
    for (int i = 0; i < shown.size(); ++i) {
        // Starting after i takes each pair once and never compares a widget with itself.
        for (int j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown.at(i);
            QWidget* b = shown.at(j);
            // Geometries are relative to the parent, so only siblings can be compared directly.
            // Rectangles that merely touch do not intersect.
            if (isText(a) && isText(b) && a->parentWidget() == b->parentWidget()
                && a->geometry().intersects(b->geometry()))
                faults << describe(a) + QStringLiteral(" overlaps ") + describe(b);
        }
    }
    return faults;
}
