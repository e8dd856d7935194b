/*
 * Shows the bar that EditCommands::unsavedChangesBar() describes and sends its buttons' clicks to
 * the work, the commands or the cue document. refresh() copies the description into shown_, and
 * buttons(), sizeHint() and layoutChildren() all work from that copy, so it must be stored before
 * any of them is used. The same two buttons serve several states, with their texts set in
 * refresh() and their actions chosen at the click.
 */
#include "views/editor/controls/UnsavedChangesBarView.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/TextStyles.h"
#include "views/editor/WaveformEditorState.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

// These paddings lie inside the painted shape; outerPadding is the clear margin around it.
constexpr int paddingX = 12;
constexpr int paddingY = 8;
constexpr int spacing = 8;
constexpr double cornerRadius = 8;
// A failure's reason wraps rather than pushing the buttons off the waveform.
constexpr int maxMessageWidth = 320;

const QString borderedStyle = QStringLiteral(
    "QPushButton, QToolButton { color: white; background: rgba(255,255,255,40); border: 1px solid rgba(255,255,255,70);"
    " border-radius: 5px; padding: 1px 8px; }"
    "QPushButton:pressed, QToolButton:pressed { background: rgba(255,255,255,80); }"
    "QToolButton { padding: 1px 4px; }"
    "QToolButton:disabled { background: rgba(255,255,255,15); border-color: rgba(255,255,255,30); }");

} // namespace

UnsavedChangesBarView::UnsavedChangesBarView(WaveformEditorState* state, QWidget* parent)
    : QWidget(parent), state_(state)
{
    // Keeps the outer margin and the rounded corners clear, so what lies behind the bar shows
    // there.
    setAttribute(Qt::WA_TranslucentBackground);
    message_ = new QLabel(this);
    message_->setFont(TextStyles::captionFont(font()));
    QPalette white = message_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    message_->setPalette(white);
    message_->setWordWrap(true);

    // The click goes straight to the cue document with no check of its own; refresh() disables the
    // button when there is no step to take.
    auto makeTool = [this](const QString& symbol, void (CueDocument::*action)()) {
        auto* button = new QToolButton(this);
        button->setIcon(SymbolIcons::icon(symbol, Qt::white));
        button->setIconSize({12, 12});
        // Without focus on click, the keyboard stays with the widget that had it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(borderedStyle);
        connect(button, &QToolButton::clicked, &state_->cues(), action);
        return button;
    };
    undo_ = makeTool(QStringLiteral("arrow.uturn.backward"), &CueDocument::undoCueEdit);
    redo_ = makeTool(QStringLiteral("arrow.uturn.forward"), &CueDocument::redoCueEdit);

    auto makeButton = [this](const QString& title) {
        auto* button = new QPushButton(title, this);
        button->setFont(TextStyles::captionFont(font()));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    save_ = makeButton(QStringLiteral("Save"));
    const QColor accent = palette().color(QPalette::Highlight);
    save_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 5px;"
                                        " padding: 2px 9px; } QPushButton:pressed { background: %2; }")
                             .arg(accent.name(), accent.darker(120).name()));
    discard_ = makeButton(QStringLiteral("Discard"));
    discard_->setStyleSheet(borderedStyle);
    // The state is read afresh at the click rather than from shown_, which is only as new as the
    // last refresh(). The default branch covers the cue edits; in the failed state this button is
    // hidden.
    connect(save_, &QPushButton::clicked, this, [this] {
        switch (state_->commands().unsavedChangesBar().state) {
        case UnsavedChangesBar::State::audio:
            return state_->work().saveAudioChanges();
        case UnsavedChangesBar::State::changedOnDisk:
            return state_->work().keepAudioChangesAsNewSample();
        default:
            return state_->commands().saveCuePoints();
        }
    });
    connect(discard_, &QPushButton::clicked, this, [this] {
        switch (state_->commands().unsavedChangesBar().state) {
        case UnsavedChangesBar::State::audio:
            return state_->commands().discardAudioChanges();
        case UnsavedChangesBar::State::changedOnDisk:
            return state_->commands().discardAudioChangesAndReload();
        // Here the button reads "Dismiss" and clears only the failure, not the edits.
        case UnsavedChangesBar::State::failed:
            return state_->work().dismissFailure();
        default:
            return state_->cues().discardCueEdits();
        }
    });
    refresh();
}

// Brings the widgets in line with the current bar. The constructor connects no state signal to it,
// so it has to be called again whenever the bar may have changed.
void UnsavedChangesBarView::refresh()
{
    const UnsavedChangesBar bar = state_->commands().unsavedChangesBar();
    // Equal content is not enough to return: if the widget was shown or hidden from outside, its
    // visibility may no longer match the state and has to be set again.
    if (bar == shown_ && isHidden() == (bar.state == UnsavedChangesBar::State::hidden))
        return;
    // Compared before shown_ is overwritten. The button texts and the set of buttons follow from
    // the state, so state and message decide the size; a change in canUndo alone needs no layout.
    const bool layoutChanged = bar.state != shown_.state || bar.message != shown_.message;
    shown_ = bar;
    const bool cues = bar.state == UnsavedChangesBar::State::cues;
    const bool failed = bar.state == UnsavedChangesBar::State::failed;
    message_->setText(bar.message);
    save_->setText(bar.state == UnsavedChangesBar::State::changedOnDisk ? QStringLiteral("Save as New Sample")
                                                                        : QStringLiteral("Save"));
    discard_->setText(failed ? QStringLiteral("Dismiss") : QStringLiteral("Discard"));
    save_->setVisible(!failed);
    undo_->setVisible(cues);
    redo_->setVisible(cues);
    undo_->setEnabled(bar.canUndo);
    redo_->setEnabled(bar.canRedo);
    save_->setEnabled(bar.canSave);
    discard_->setEnabled(bar.canDiscard);
    setVisible(bar.state != UnsavedChangesBar::State::hidden);
    if (layoutChanged) {
        resize(sizeHint());
        updateGeometry();
        // A new message can leave the size as it was, and then resize() brings no resize event, so
        // the children are placed here in any case.
        layoutChildren();
    }
}

// The visible buttons from left to right. This list must agree with the setVisible() calls in
// refresh(), or the bar would reserve room for a hidden button or leave a visible one unplaced.
QList<QWidget*> UnsavedChangesBarView::buttons() const
{
    switch (shown_.state) {
    case UnsavedChangesBar::State::cues:
        return {undo_, redo_, save_, discard_};
    case UnsavedChangesBar::State::failed:
        return {discard_};
    default:
        return {save_, discard_};
    }
}

QSize UnsavedChangesBarView::messageSize() const
{
    // A text 200 wide gets 201, the spare pixel keeping it on one line. One of 500 is held to 320,
    // and the label then tells the height it needs when wrapped.
    const int width = std::min(message_->fontMetrics().horizontalAdvance(message_->text()) + 1, maxMessageWidth);
    return {width, message_->heightForWidth(width)};
}

QSize UnsavedChangesBarView::sizeHint() const
{
    int width = messageSize().width();
    int height = messageSize().height();
    for (QWidget* item : buttons()) {
        // Each button brings the gap before it: a message of 201 with buttons of 50 and 60 makes
        // 201 + 58 + 68 = 327, before the paddings on both sides are added.
        width += spacing + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width + 2 * paddingX + 2 * outerPadding, height + 2 * paddingY + 2 * outerPadding};
}

void UnsavedChangesBarView::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void UnsavedChangesBarView::layoutChildren()
{
    int x = outerPadding + paddingX;
    // At the size hint this equals the tallest item's height, and lower items are centred in it.
    const int rowHeight = height() - 2 * (outerPadding + paddingY);
    auto place = [&](QWidget* widget, QSize size) {
        widget->setGeometry(x, outerPadding + paddingY + (rowHeight - size.height()) / 2, size.width(), size.height());
        x += size.width() + spacing;
    };
    place(message_, messageSize());
    for (QWidget* button : buttons())
        place(button, button->sizeHint());
}

void UnsavedChangesBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(outerPadding, outerPadding, -outerPadding, -outerPadding),
                         cornerRadius, cornerRadius);
    // A thin material under black at 60 %.
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.5f);
    painter.fillPath(shape, material);
    // The two layers together cover 1 − 0.5 × 0.4 = 0.8, so a fifth of the waveform's colour still
    // comes through.
    painter.fillPath(shape, QColor(0, 0, 0, 153));
}
