/*
 * Mirrors the state of a BrowserRename in a text field, two buttons and a message line. Typed text
 * goes to the rename, whose change signal brings follow() to refresh the field, the confirm button
 * and the message. Return and Escape reach the same commit and cancel calls as the buttons,
 * through an event filter on the field that also reports focus. The rename is held by reference,
 * so it must outlive the editor.
 */
#include "views/browser/rows/RenameEditor.h"

#include "views/browser/BrowserStyle.h"
#include "views/browser/rows/BrowserRename.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The buttons refuse focus, so that a click on one leaves it in the field and no focus loss is
// reported before the click is handled.
QToolButton* symbolButton(const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace

RenameEditor::RenameEditor(BrowserRename& rename, QWidget* parent) : QWidget(parent), rename_(rename)
{
    setObjectName(QStringLiteral("renameEditor"));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("renameField"));
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Name"));
    field_->setMinimumWidth(150);
    field_->setFixedHeight(fieldHeight);
    // The filter sees the field's events before the field does, which lets it keep keys away from
    // it.
    field_->installEventFilter(this);
    confirm_ = symbolButton(QStringLiteral("renameConfirm"), this);
    cancel_ = symbolButton(QStringLiteral("renameCancel"), this);
    cancel_->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), secondaryColor()));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("renameMessage"));
    message_->setFont(BrowserStyle::captionFont(font()));
    QPalette red = message_->palette();
    // Over the list's viewport a label draws in the Text role, elsewhere in WindowText.
    red.setColor(QPalette::WindowText, BrowserStyle::named("red"));
    red.setColor(QPalette::Text, BrowserStyle::named("red"));
    message_->setPalette(red);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(field_, 1);
    line->addWidget(confirm_);
    line->addWidget(cancel_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2); // room for the field's outline
    column->setSpacing(2);
    column->addLayout(line);
    column->addWidget(message_);

    // textEdited comes only from the user's edits, not from setText(), so the text follow() writes
    // is not sent back to the rename.
    connect(field_, &QLineEdit::textEdited, &rename_, &BrowserRename::setEditingName);
    connect(confirm_, &QToolButton::clicked, &rename_, &BrowserRename::commitRename);
    connect(cancel_, &QToolButton::clicked, &rename_, &BrowserRename::cancelRename);
    connect(&rename_, &BrowserRename::renameChanged, this, &RenameEditor::follow);
    // The signal tells only of later changes; the first text and message are taken here.
    follow();
}

int RenameEditor::preferredHeight() const
{
    // The 4 is the column's upper and lower margin, the 2 its spacing: 28 without a message, 44
    // with one 14 high. isHidden() reflects what follow() set even while the editor itself is not
    // on screen yet, where isVisible() would be false.
    return 4 + fieldHeight + (message_->isHidden() ? 0 : 2 + message_->sizeHint().height());
}

void RenameEditor::follow()
{
    // setText() moves the cursor to the end, so it is left out when the text already agrees;
    // otherwise typing in the middle of a name would throw the cursor out at each key.
    if (field_->text() != rename_.editingName())
        field_->setText(rename_.editingName());
    const std::optional<QString> error = rename_.renameValidationError();
    confirm_->setEnabled(!error);
    confirm_->setIcon(SymbolIcons::icon(QStringLiteral("checkmark.circle.fill"),
                                        error ? secondaryColor() : BrowserStyle::named("green")));
    message_->setText(error.value_or(QString()));
    // This changes what preferredHeight() returns, so the height has to be asked for again after
    // an update.
    message_->setVisible(error.has_value());
}

bool RenameEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_) {
        switch (event->type()) {
        case QEvent::FocusIn:
            rename_.renameFieldFocusChanged(true);
            break;
        case QEvent::FocusOut:
            rename_.renameFieldFocusChanged(false);
            break;
        // Qt sends ShortcutOverride ahead of the key press. Accepting it keeps a shortcut on the
        // same key from taking the stroke, and acting only on KeyPress makes one stroke commit or
        // cancel once.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                if (event->type() == QEvent::KeyPress)
                    rename_.cancelRename();
                event->accept();
                return true;
            }
            // Taken here, not through returnPressed: the line edit passes Return on to its
            // parents, and the list would take it as a request to rename the inspected row.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (event->type() == QEvent::KeyPress)
                    rename_.commitRename();
                event->accept();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    // Other keys and the focus events go on to the field, which still needs them for editing and
    // its cursor.
    return QWidget::eventFilter(watched, event);
}

void RenameEditor::paintEvent(QPaintEvent*)
{
    // Over the list's own row: the field needs a plain surface, and the message line lies over
    // the next row.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BrowserStyle::withAlpha(BrowserStyle::accent(), 0.6), 1));
    painter.setBrush(palette().color(QPalette::Base));
    // The half pixels put the one-pixel pen on whole pixels. With its outer half the outline
    // reaches 4 to the side and 2 up and down, just what the layout's margins leave.
    painter.drawRoundedRect(QRectF(field_->geometry()).adjusted(-3.5, -1.5, 3.5, 1.5), 4, 4);
    if (!message_->isHidden())
        painter.fillRect(message_->geometry().adjusted(-3, 0, 3, 1), palette().color(QPalette::Base));
}
