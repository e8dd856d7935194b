/*
 * Builds the bank name section and keeps its widgets in step with one SquidBankInfoEditorState.
 * Typed text goes to the model through textChanged, and refresh() pulls the name, the button
 * states and the error back whenever the model emits changed. The stored name is read when the
 * widget is shown or given another folder. Loading and saving are coroutines started here and not
 * awaited, so their outcome arrives only through that same signal.
 */
#include "views/inspector/library/SquidBankInfoEditor.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/library/SquidBankInfoEditorState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

QToolButton* symbolButton(const QString& symbol, const QColor& color, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(symbol, color));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The model is a child of this widget and is deleted with it. Construction reads no file, so the
// field starts empty.
SquidBankInfoEditor::SquidBankInfoEditor(const QString& folderURL, const std::optional<QString>& libraryURL,
                                         QWidget* parent)
    : QWidget(parent), model_(new SquidBankInfoEditorState(folderURL, libraryURL, this))
{
    auto* section = new InspectorSection(QStringLiteral("Bank Name"), this);

    field_ = new QLineEdit(section);
    field_->setObjectName(QStringLiteral("bankName"));
    field_->setPlaceholderText(QStringLiteral("Enter bank name (max 8 chars)"));
    // With "Kick Dru" already in the model, typing a ninth character cuts back to the same name
    // and the model emits nothing, so refresh() has to be called here. Its setText() fires
    // textChanged again, but the text then equals the model's name and the recursion ends.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->setBankName(text);
        if (field_->text() != model_->bankName())
            refresh(); // the cut shows at once, even when the name itself did not change
    });
    // Dropped tasks run on to their end; the model shows their outcome.
    connect(field_, &QLineEdit::returnPressed, model_, [this] { std::ignore = model_->submit(); });
    save_ = symbolButton(QStringLiteral("checkmark.circle.fill"), colorFromName(QStringLiteral("green")),
                         QStringLiteral("saveBankName"), section);
    save_->setToolTip(QStringLiteral("Save"));
    connect(save_, &QToolButton::clicked, model_, [this] { std::ignore = model_->saveBankName(); });
    revert_ = symbolButton(QStringLiteral("xmark.circle.fill"), secondaryColor(), QStringLiteral("revertBankName"),
                           section);
    revert_->setToolTip(QStringLiteral("Revert"));
    connect(revert_, &QToolButton::clicked, model_, &SquidBankInfoEditorState::revertBankName);
    auto* row = new QHBoxLayout;
    row->addWidget(field_, 1);
    row->addWidget(save_);
    row->addWidget(revert_);

    hint_ = new QLabel(QStringLiteral("Stored in info.txt (first 8 characters)"), section);
    setTextStyle(hint_, TextStyle::caption2);
    setTextColor(hint_, secondaryColor());
    error_ = new QLabel(section);
    error_->setObjectName(QStringLiteral("bankNameError"));
    error_->setWordWrap(true);
    setTextStyle(error_, TextStyle::caption);
    setTextColor(error_, colorFromName(QStringLiteral("red")));

    auto* content = new QWidget(section);
    QVBoxLayout* stack = makeStack(content, 8);
    stack->addLayout(row);
    stack->addWidget(hint_);
    stack->addWidget(error_);
    section->addRow(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);

    // This comes last because refresh() touches the field, both buttons and the error label, which
    // must all exist by then.
    connect(model_, &SquidBankInfoEditorState::changed, this, &SquidBankInfoEditor::refresh);
    refresh();
}

void SquidBankInfoEditor::setFolder(const QString& folderURL, const std::optional<QString>& libraryURL)
{
    model_->setFolder(folderURL, libraryURL);
}

void SquidBankInfoEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Loading on those would discard unsaved typing.
    if (!event->spontaneous())
        std::ignore = model_->loadBankName();
}

void SquidBankInfoEditor::refresh()
{
    // The cut to 8 characters shows at once, the cursor kept where it fits.
    if (field_->text() != model_->bankName()) {
        // The position is read first because setText() moves the cursor to the end. After a ninth
        // character typed at the end, min(9, 8) leaves it at 8.
        const int cursor = std::min<int>(field_->cursorPosition(), int(model_->bankName().size()));
        field_->setText(model_->bankName());
        field_->setCursorPosition(cursor);
    }
    save_->setVisible(model_->isModified());
    // During a save the button stays visible but disabled, while Return in the field can still ask
    // for a further save.
    save_->setEnabled(!model_->isSaving());
    revert_->setVisible(model_->isModified());
    error_->setText(model_->errorMessage().value_or(QString()));
    error_->setVisible(model_->errorMessage().has_value());
}
