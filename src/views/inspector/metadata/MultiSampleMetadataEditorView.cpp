/*
 * Shows and edits the tags shared by several samples, with all state kept in a
 * MultiSampleMetadataEditorState. Typing, Return, the add button and the callbacks of chips and
 * suggestions call the model; its `changed` signal leads to refresh(), which rewrites every part
 * from the model. The only state kept here besides the widgets is the list of partial tags last
 * shown, which saves rebuilding their chips.
 */
#include "views/inspector/metadata/MultiSampleMetadataEditorView.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/controls/CapsuleChip.h"
#include "views/inspector/controls/FlowLayout.h"
#include "views/inspector/controls/TagCloudView.h"
#include "views/inspector/metadata/MultiSampleMetadataEditorState.h"

#include "views/inspector/blocks/InspectorSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

MultiSampleMetadataEditorView::MultiSampleMetadataEditorView(QList<SamplePtr> samples,
                                                             const SampleLibraryPtr& library, MetadataStore* store,
                                                             QWidget* parent)
    : QWidget(parent), model_(new MultiSampleMetadataEditorState(std::move(samples), library, store, this))
{
    auto* title = new QLabel(QStringLiteral("Tags"), this);
    setTextStyle(title, TextStyle::subheadline, QFont::DemiBold);
    setTextColor(title, secondaryColor());

    tagCloud_ = new TagCloudView({}, [this](const QString& tag) { model_->removeTagFromAllSamples(tag); }, this);

    partialRow_ = new QWidget(this);
    auto* inSome = new QLabel(QStringLiteral("In some:"), partialRow_);
    setTextStyle(inSome, TextStyle::caption2);
    setTextColor(inSome, tertiaryColor());
    // Stays empty until refresh() fills it; the flow layout installs itself on the widget passed
    // as its parent.
    partialChips_ = new QWidget(partialRow_);
    new FlowLayout(4, partialChips_);
    auto* partialLayout = new QHBoxLayout(partialRow_);
    partialLayout->setContentsMargins(0, 0, 0, 0);
    partialLayout->setSpacing(4);
    partialLayout->addWidget(inSome, 0, Qt::AlignVCenter);
    partialLayout->addWidget(partialChips_, 1);

    tagField_ = new QLineEdit(this);
    tagField_->setObjectName(QStringLiteral("tagField"));
    tagField_->setPlaceholderText(QStringLiteral("Add tag to all..."));
    // Only typing fires `textEdited`, so the text set by refresh() does not return to the model as
    // input.
    connect(tagField_, &QLineEdit::textEdited, model_, &MultiSampleMetadataEditorState::setNewTag);
    // Return works even while the add button is disabled; addTagToAll() itself ignores blank text.
    connect(tagField_, &QLineEdit::returnPressed, model_, &MultiSampleMetadataEditorState::addTagToAll);
    addTagButton_ = new QToolButton(this);
    addTagButton_->setObjectName(QStringLiteral("addTag"));
    addTagButton_->setAutoRaise(true);
    addTagButton_->setIcon(SymbolIcons::icon(QStringLiteral("plus.circle.fill")));
    connect(addTagButton_, &QToolButton::clicked, model_, &MultiSampleMetadataEditorState::addTagToAll);
    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(4);
    addRow->addWidget(tagField_, 1);
    addRow->addWidget(addTagButton_);

    suggestions_ = new SuggestionRow([this](const QString& tag) { model_->chooseSuggestion(tag); }, this);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("selectionCount"));
    setTextStyle(count_, TextStyle::caption);
    setTextColor(count_, tertiaryColor());

    QVBoxLayout* layout = makeStack(this, 8);
    layout->addWidget(title);
    layout->addWidget(tagCloud_);
    layout->addWidget(partialRow_);
    layout->addLayout(addRow);
    layout->addWidget(suggestions_);
    layout->addWidget(count_);
    layout->addStretch(1);

    // Connected last, because refresh() touches all the widgets made above; the call after it
    // gives the first fill.
    connect(model_, &MultiSampleMetadataEditorState::changed, this, &MultiSampleMetadataEditorView::refresh);
    refresh();
}

void MultiSampleMetadataEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window sends a spontaneous event and does not load the known tags
    // again.
    if (!event->spontaneous())
        model_->appear();
}

void MultiSampleMetadataEditorView::refresh()
{
    const QList<QString> common = model_->commonTags();
    tagCloud_->setTags(common);
    tagCloud_->setVisible(!common.isEmpty());

    const QList<QString> partial = model_->partialTags();
    // Each keystroke in the tag field leads here through `changed`, so chips are rebuilt only when
    // the list of partial tags is a different one.
    if (partial != shownPartial_) {
        shownPartial_ = partial;
        clearFlow(partialChips_->layout());
        for (const QString& tag : partial) {
            // The callbacks copy `tag`, because the loop's reference is gone by the time a chip is
            // clicked. With a tag on two of five samples, one callback puts it on all five, which
            // turns it into a common tag, and the other takes it off the two, after which it is in
            // neither list.
            partialChips_->layout()->addWidget(new PartialTagChip(
                tag, [this, tag] { model_->addTagToAllSamples(tag); },
                [this, tag] { model_->removeTagFromAllSamples(tag); }, partialChips_));
        }
    }
    // Hides the "In some:" label together with the chips.
    partialRow_->setVisible(!partial.isEmpty());

    // Left alone while the user types, since both texts are then equal; after an addition the
    // model's text is empty and this clears the field.
    if (tagField_->text() != model_->newTag())
        tagField_->setText(model_->newTag());
    addTagButton_->setEnabled(model_->canAddTag());

    const QList<QString> offered = model_->showTagSuggestions() ? model_->filteredSuggestions() : QList<QString>();
    suggestions_->setSuggestions(offered);
    count_->setText(model_->countText());
}
