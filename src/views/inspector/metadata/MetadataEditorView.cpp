/*
 * Builds the editing widgets for one sample and keeps them in step with a MetadataEditorState.
 * Control runs in a loop: widget signals call the model, the model answers with `changed`, and
 * refresh() writes the model's state back into the widgets. That loop ends because most of the
 * connected signals fire only for user input, and because texts are compared before they are
 * written. A focused text field is left alone by an ordinary refresh, while `recordReplaced`
 * overwrites it. Enabling follows the load state at once, disabling waits for a timer.
 */
#include "views/inspector/metadata/MetadataEditorView.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/controls/CapsuleChip.h"
#include "views/inspector/controls/CollapsibleSection.h"
#include "views/inspector/controls/FlowLayout.h"
#include "views/inspector/controls/RatingView.h"
#include "views/inspector/controls/TagCloudView.h"
#include "views/inspector/metadata/MetadataEditorState.h"

#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/MeasuredLabel.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QToolButton* makeAddButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("addTag"));
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(QStringLiteral("plus.circle.fill")));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The order matters: the model exists before the build methods connect to it, and its signals are
// connected only once all three sections are built, because refresh() uses the widgets of every
// one of them.
MetadataEditorView::MetadataEditorView(SamplePtr sample, MetadataStore* store, QWidget* parent)
    : QWidget(parent), model_(new MetadataEditorState(std::move(sample), store, this))
{
    using Section = MetadataSections::Section;
    MetadataSections* sections = &model_->sections();
    tagsSection_ =
        new CollapsibleSection(QStringLiteral("Tags"), sections->isExpanded(Section::tags), buildTags(), this);
    detailsSection_ =
        new CollapsibleSection(QStringLiteral("Details"), sections->isExpanded(Section::details), buildDetails(), this);
    notesSection_ =
        new CollapsibleSection(QStringLiteral("Notes"), sections->isExpanded(Section::notes), buildNotes(), this);
    // The stored state went in through the constructors above, so from here on only later toggles
    // are written back. `sections` is also the context object, so each connection ends when it is
    // destroyed.
    for (auto [section, widget] : {std::pair(Section::tags, tagsSection_), std::pair(Section::details, detailsSection_),
                                   std::pair(Section::notes, notesSection_)}) {
        connect(widget, &CollapsibleSection::expandedChanged, sections,
                [sections, section](bool expanded) { sections->setExpanded(section, expanded); });
    }

    QVBoxLayout* layout = makeStack(this, 12);
    layout->addWidget(tagsSection_);
    layout->addWidget(detailsSection_);
    layout->addWidget(notesSection_);
    layout->addStretch(1);

    disableTimer_.setSingleShot(true);
    disableTimer_.setInterval(slowLoadMilliseconds);
    // The load state is tested again at timeout, since only refresh() stops the timer.
    connect(&disableTimer_, &QTimer::timeout, this, [this] {
        if (!model_->isLoaded())
            setControlsEnabled(false);
    });
    connect(model_, &MetadataEditorState::changed, this, &MetadataEditorView::refresh);
    // What a focused field holds belongs to the replaced record, so here it is overwritten despite
    // the focus.
    connect(model_, &MetadataEditorState::recordReplaced, this, [this] { showFieldTexts(true); });
    // No signal has reached the view yet, so the first fill is done by hand.
    refresh();
    showFieldTexts(true);
}

void MetadataEditorView::setSample(SamplePtr sample) { model_->setSample(std::move(sample)); }

QWidget* MetadataEditorView::buildTags()
{
    auto* box = new QWidget;
    tagCloud_ = new TagCloudView({}, [this](const QString& tag) { model_->removeTag(tag); }, box);

    tagField_ = new QLineEdit(box);
    tagField_->setObjectName(QStringLiteral("tagField"));
    tagField_->setPlaceholderText(QStringLiteral("Add tag..."));
    tagField_->setClearButtonEnabled(false);
    // `textEdited` fires for typing but not for setText(), so the text refresh() writes does not
    // come back as an edit.
    connect(tagField_, &QLineEdit::textEdited, model_, &MetadataEditorState::setNewTag);
    connect(tagField_, &QLineEdit::returnPressed, model_, &MetadataEditorState::addNewTag);
    addTagButton_ = makeAddButton(box);
    connect(addTagButton_, &QToolButton::clicked, model_, &MetadataEditorState::addNewTag);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(tagField_, 1);
    row->addWidget(addTagButton_);

    suggestions_ = new SuggestionRow([this](const QString& tag) { model_->chooseSuggestion(tag); }, box);

    QVBoxLayout* layout = makeStack(box, 8);
    layout->addWidget(tagCloud_);
    layout->addLayout(row);
    layout->addWidget(suggestions_);
    return box;
}

// Takes a control created without a parent and gives it to the row, which owns it from then on.
// The fixed label width lines the controls up in one column.
QWidget* MetadataEditorView::detailRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget;
    auto* text = new MeasuredLabel(label, row);
    setTextStyle(text, TextStyle::callout);
    setTextColor(text, secondaryColor());
    text->setFixedWidth(labelWidth);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* MetadataEditorView::buildDetails()
{
    rating_ = new RatingView;
    rating_->setObjectName(QStringLiteral("rating"));
    connect(rating_, &RatingView::ratingChanged, model_, &MetadataEditorState::setRating);

    source_ = new QLineEdit;
    source_->setObjectName(QStringLiteral("source"));
    source_->setPlaceholderText(QStringLiteral("e.g., Splice"));
    source_->setFixedWidth(fieldWidth);
    connect(source_, &QLineEdit::textEdited, model_, &MetadataEditorState::editSource);
    connect(source_, &QLineEdit::returnPressed, model_, &MetadataEditorState::submitSource);

    key_ = new QComboBox;
    key_->setObjectName(QStringLiteral("key"));
    key_->setFixedWidth(fieldWidth);
    // `activated` fires only when the user picks an entry, so refilling or preselecting the box in
    // refresh() is never taken for a choice.
    connect(key_, &QComboBox::activated, this, [this](int index) { model_->chooseKey(key_->itemText(index)); });

    bpm_ = new QLineEdit;
    bpm_->setObjectName(QStringLiteral("bpm"));
    bpm_->setFixedWidth(fieldWidth);
    // Return hands the text to the model and then shows the model's own form of the value, so the
    // field ends up with what was accepted rather than what was typed.
    connect(bpm_, &QLineEdit::returnPressed, this, [this] {
        model_->submitBpm(bpm_->text(), locale());
        bpm_->setText(model_->bpmText(locale()));
    });
    // Leaving the field commits what it holds without saving it.
    connect(bpm_, &QLineEdit::editingFinished, this, [this] {
        // `editingFinished` comes both on Return and on leaving the field. After Return the field
        // still has focus, so this test leaves that case to the handler above.
        if (!bpm_->hasFocus())
            model_->commitBpmText(bpm_->text(), locale());
    });

    auto* box = new QWidget;
    QVBoxLayout* layout = makeStack(box, 8);
    layout->addWidget(detailRow(QStringLiteral("Rating"), rating_));
    layout->addWidget(detailRow(QStringLiteral("Source"), source_));
    layout->addWidget(detailRow(QStringLiteral("Key"), key_));
    layout->addWidget(detailRow(QStringLiteral("BPM"), bpm_));
    return box;
}

QWidget* MetadataEditorView::buildNotes()
{
    notes_ = new QPlainTextEdit;
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setMinimumHeight(50);
    notes_->setMaximumHeight(80);
    notes_->setTabChangesFocus(true);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.1);
    // The ARGB form is needed because the plain colour name would drop the alpha set above.
    notes_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 4px; }")
                              .arg(border.name(QColor::HexArgb)));
    // A plain text edit has no signal for the end of editing, so eventFilter() watches for its
    // focus loss.
    notes_->installEventFilter(this);
    // Unlike `textEdited`, this signal also fires when showFieldTexts() sets the text; the
    // comparison there keeps an unchanged text from going round again.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] { model_->editNotes(notes_->toPlainText()); });
    return notes_;
}

// A popup such as the context menu takes the focus only for a while, so it does not count as
// leaving the notes. The event is passed on in either case, and the editor still handles its own
// focus change.
bool MetadataEditorView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == notes_ && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        model_->notesFocusLost();
    return QWidget::eventFilter(watched, event);
}

void MetadataEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; only a show made by the application counts as appearing.
    if (!event->spontaneous())
        model_->appear();
}

void MetadataEditorView::changeEvent(QEvent* event)
{
    // The BPM text is formatted for the locale, so a new locale needs a new text, but not under
    // the user's cursor.
    if (event->type() == QEvent::LocaleChange && !bpm_->hasFocus())
        bpm_->setText(model_->bpmText(locale()));
    QWidget::changeEvent(event);
}

void MetadataEditorView::refresh()
{
    const bool loaded = model_->isLoaded();
    // A record usually arrives within a few milliseconds; the controls go grey only for a load
    // that takes longer, so moving from sample to sample does not flicker (nor pay for it).
    if (loaded) {
        disableTimer_.stop();
        // Enabling never waits: as soon as the record is there the pending timer is dropped, so a
        // quick load leaves the controls untouched.
        setControlsEnabled(true);
    } else if (!disableTimer_.isActive() && controlsEnabled_) {
        // A running timer is not restarted, or repeated refreshes would push the deadline back:
        // one at 100 ms would move it from 150 to 250 ms.
        disableTimer_.start();
    }

    using Section = MetadataSections::Section;
    const MetadataSections& sections = model_->sections();
    tagsSection_->setExpanded(sections.isExpanded(Section::tags));
    detailsSection_->setExpanded(sections.isExpanded(Section::details));
    notesSection_->setExpanded(sections.isExpanded(Section::notes));

    const SampleMetadata& record = model_->metadata();
    tagCloud_->setTags(record.tags);
    tagCloud_->setVisible(!record.tags.isEmpty());
    // setText() moves the cursor to the end, so it is called only when the model's text really
    // differs, as after a tag was added.
    if (tagField_->text() != model_->newTag())
        tagField_->setText(model_->newTag());
    // The add button depends on the typed text as well, so it is set here and not in
    // setControlsEnabled(); during a load it goes grey at once.
    addTagButton_->setEnabled(loaded && model_->canAddTag());

    const QList<QString> offered = model_->showTagSuggestions() ? model_->filteredSuggestions() : QList<QString>();
    suggestions_->setSuggestions(offered);

    rating_->setRating(model_->rating());
    QStringList choices = model_->keyChoices();
    QStringList items;
    for (int i = 0; i < key_->count(); ++i)
        items.append(key_->itemText(i));
    // Refilling drops the current entry, so it happens only when the choices differ. The entries
    // must be in place before the selection below, because a box that is not editable ignores a
    // text it does not list.
    if (items != choices) {
        key_->clear();
        key_->addItems(choices);
    }
    key_->setCurrentText(model_->keyChoice());
    showFieldTexts(false);
}

void MetadataEditorView::setControlsEnabled(bool enabled)
{
    // `controlsEnabled_` mirrors the widgets' state and starts as true, just as new widgets start
    // enabled.
    if (controlsEnabled_ == enabled)
        return;
    controlsEnabled_ = enabled;
    for (QWidget* control : {static_cast<QWidget*>(tagCloud_), static_cast<QWidget*>(tagField_),
                             static_cast<QWidget*>(rating_), static_cast<QWidget*>(source_),
                             static_cast<QWidget*>(key_), static_cast<QWidget*>(bpm_),
                             static_cast<QWidget*>(notes_), static_cast<QWidget*>(suggestions_)})
        control->setEnabled(enabled);
}

void MetadataEditorView::showFieldTexts(bool force)
{
    if ((force || !source_->hasFocus()) && source_->text() != model_->sourceText())
        source_->setText(model_->sourceText());
    // Typed BPM text lives only in the widget until Return or leaving the field, so any refresh
    // without focus puts the model's value back.
    if (force || !bpm_->hasFocus())
        bpm_->setText(model_->bpmText(locale()));
    if ((force || !notes_->hasFocus()) && notes_->toPlainText() != model_->notesText())
        notes_->setPlainText(model_->notesText());
}
