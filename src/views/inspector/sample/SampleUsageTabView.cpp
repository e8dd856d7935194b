/*
 * Builds the list of files related to one sample and keeps it in step with a state object that the
 * view creates and owns as its child. The state's changed signal leads to a refresh that clears
 * the rows and builds new ones, so no row is updated in place. The blocks share one column and
 * visibility alone decides what is seen: the loading row, the empty text, or the sections that
 * have rows. A click on a row's button hands the file's path to the callback given at
 * construction.
 */
#include "views/inspector/sample/SampleUsageTabView.h"

#include "views/common/icons/IconView.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/LineLimitedLabel.h"
#include "views/inspector/sample/SampleUsageState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

RelationshipRow::RelationshipRow(const RelationshipInfo& info, NavigateToSample onNavigate, QWidget* parent)
    : QWidget(parent), info_(info)
{
    const QColor orange = colorFromName(QStringLiteral("orange"));
    auto* icon = new IconView(info.exists ? QStringLiteral("doc.fill") : QStringLiteral("doc.questionmark.fill"), this);
    icon->setColor(info.exists ? secondaryColor() : orange);

    name_ = new LineLimitedLabel(1, this);
    name_->setObjectName(QStringLiteral("relationName"));
    name_->setText(info.fileName());
    setTextStyle(name_, TextStyle::callout);
    if (!info.exists)
        setTextColor(name_, secondaryColor());
    location_ = new LineLimitedLabel(2, this);
    location_->setObjectName(QStringLiteral("relationLocation"));
    location_->setText(info.locationText());
    setTextStyle(location_, TextStyle::caption2);
    setTextColor(location_, tertiaryColor());
    // The icon is a square as high as one line of caption text, so it grows with the font instead
    // of keeping a fixed pixel size.
    const int side = QFontMetrics(textFont(TextStyle::caption, font())).height();
    icon->setFixedSize(side, side);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name_);
    texts->addWidget(location_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    if (info.exists) {
        jump_ = new QToolButton(this);
        jump_->setObjectName(QStringLiteral("jump"));
        jump_->setAutoRaise(true);
        jump_->setIcon(SymbolIcons::icon(QStringLiteral("arrow.right.circle"), secondaryColor()));
        jump_->setToolTip(QStringLiteral("Jump to this sample"));
        jump_->setCursor(Qt::PointingHandCursor);
        // The click handler keeps its own copy of the path, because the info reference may be gone
        // by the time of a click.
        const QString path = info.path;
        // An empty callback leaves the button without effect; calling an empty std::function would
        // throw.
        connect(jump_, &QToolButton::clicked, this, [onNavigate, path] {
            if (onNavigate)
                onNavigate(path);
        });
        layout->addWidget(jump_, 0, Qt::AlignVCenter);
    } else {
        missing_ = new QLabel(QStringLiteral("Missing"), this);
        missing_->setObjectName(QStringLiteral("missing"));
        setTextStyle(missing_, TextStyle::caption2);
        setTextColor(missing_, orange);
        layout->addWidget(missing_, 0, Qt::AlignVCenter);
    }
}

SampleUsageTabView::SampleUsageTabView(SamplePtr sample, LibraryManager* libraryManager,
                                       NavigateToSample onNavigateToSample, MetadataStore* store, QWidget* parent)
    : QWidget(parent)
    , model_(new SampleUsageState(std::move(sample), libraryManager, store, this))
    , onNavigate_(std::move(onNavigateToSample))
{
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("loading"));
    auto* spinner = new QProgressBar(loading_);
    spinner->setRange(0, 0); // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 8);
    auto* loadingText = new QLabel(QStringLiteral("Loading relationships..."), loading_);
    setTextColor(loadingText, secondaryColor());
    auto* loadingLayout = new QHBoxLayout(loading_);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->addWidget(spinner, 0, Qt::AlignVCenter);
    loadingLayout->addWidget(loadingText, 1);

    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("noRelationships"));
    auto* none = new QLabel(QStringLiteral("No relationships found"), empty_);
    setTextStyle(none, TextStyle::callout);
    setTextColor(none, secondaryColor());
    auto* explanation = new QLabel(QStringLiteral("Relationships are created when samples are copied to collections "
                                                  "or when new samples are created via Cut/Copy operations."),
                                   empty_);
    explanation->setWordWrap(true);
    setTextStyle(explanation, TextStyle::caption);
    setTextColor(explanation, tertiaryColor());
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addWidget(none);
    emptyLayout->addWidget(explanation);

    source_ = new InspectorSection(QStringLiteral("Source"), this);
    usedIn_ = new InspectorSection(QStringLiteral("Used In"), this);

    QVBoxLayout* layout = makeStack(this, 16);
    layout->addWidget(makeDivider(this));
    layout->addWidget(loading_);
    layout->addWidget(empty_);
    layout->addWidget(source_);
    layout->addWidget(usedIn_);
    layout->addStretch(1);

    // The connection reports later changes only, so the first state is drawn by a direct call.
    connect(model_, &SampleUsageState::changed, this, &SampleUsageTabView::refresh);
    refresh();
}

void SampleUsageTabView::setSample(SamplePtr sample) { model_->setSample(std::move(sample)); }

void SampleUsageTabView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Only a show made by the program, such as the tab being selected, loads again.
    if (!event->spontaneous())
        model_->load();
}

QList<RelationshipRow*> SampleUsageTabView::rows() const
{
    QList<RelationshipRow*> out;
    // isHidden tells of the flag that refresh sets on the section itself, so the result is the
    // same while the whole tab is off screen; isVisible would be false there and give no rows.
    for (InspectorSection* section : {source_, usedIn_})
        if (!section->isHidden())
            for (QWidget* row : section->rowWidgets())
                out.append(qobject_cast<RelationshipRow*>(row));
    return out;
}

void SampleUsageTabView::refresh()
{
    const bool loading = model_->isLoading();
    // With loading over, no source and two derived files, this is false: the empty text and Source
    // stay hidden and Used In shows two rows. While loading, the sections and the empty text are
    // hidden whatever the model holds.
    const bool nothing = !model_->sourceInfo() && model_->derivedInfo().isEmpty();
    loading_->setVisible(loading);
    empty_->setVisible(!loading && nothing);

    // Cleared on each run, since otherwise every change would append the same files again.
    source_->clearRows();
    if (model_->sourceInfo())
        source_->addRow(new RelationshipRow(*model_->sourceInfo(), onNavigate_));
    source_->setVisible(!loading && model_->sourceInfo());

    usedIn_->clearRows();
    for (const RelationshipInfo& info : model_->derivedInfo())
        usedIn_->addRow(new RelationshipRow(info, onNavigate_));
    usedIn_->setVisible(!loading && !model_->derivedInfo().isEmpty());
}
