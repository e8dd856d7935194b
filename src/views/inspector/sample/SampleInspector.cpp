/*
 * Puts header, player, tab bar and the chosen tab in one column, with SampleInspectorState as the
 * single source of what is shown. A press on the bar goes to the model, and the model's signal
 * then updates the bar and swaps the tab view. A new sample also enters through the model first,
 * and the other parts are handed what the model then holds.
 */
#include "views/inspector/sample/SampleInspector.h"

#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/sample/InspectorTabBar.h"
#include "views/inspector/sample/SampleDetailsTabView.h"

#include "views/inspector/blocks/InspectorSection.h"

#include <QShowEvent>
#include <QVBoxLayout>

SampleInspector::SampleInspector(SamplePtr sample, const MakeSampleView& makePlayer, LibraryManager* libraryManager,
                                 SampleLibraryPtr library, NavigateToSample onNavigateToSample,
                                 SampleInspectorState::AnalysisRequest analysisRequest, MetadataStore* store,
                                 QWidget* parent)
    : QWidget(parent)
    , model_(new SampleInspectorState(std::move(sample), libraryManager, std::move(library),
                                      std::move(analysisRequest), this))
    , onNavigate_(std::move(onNavigateToSample))
    , store_(store)
{
    // From here on the sample and library are read back from model_, because the parameters have
    // been moved into it.
    header_ = new InspectorHeader(model_->headerIcon(), model_->headerColor(), model_->title(), model_->subtitle(),
                                  this);
    player_ = makePlayer(model_->sample(), model_->library(), this);
    tabBar_ = new InspectorTabBar(model_->selectedTab(), this);

    QVBoxLayout* layout = makeStack(this, 16);
    layout->addWidget(header_);
    layout->addWidget(player_);
    layout->addWidget(tabBar_);
    layout->addStretch(1);

    connect(tabBar_, &InspectorTabBar::tabPressed, model_, &SampleInspectorState::setSelectedTab);
    connect(model_, &SampleInspectorState::selectedTabChanged, this, [this] {
        tabBar_->setSelected(model_->selectedTab());
        showTab();
    });
    connect(model_, &SampleInspectorState::statusChanged, this, &SampleInspector::refreshHeader);
    // Comes after the layout is installed, since showTab() inserts into layout().
    showTab();
}

void SampleInspector::setSample(SamplePtr sample, SampleLibraryPtr library)
{
    // The model goes first: for a sample with the same id it keeps the pointer it already has, and
    // the views below must get that same one.
    model_->setSample(std::move(sample), std::move(library));
    // Called explicitly because the model's setSample() does not itself emit statusChanged.
    refreshHeader();
    player_->setSample(model_->sample(), model_->library());
    if (details_)
        details_->setSample(model_->sample(), model_->library());
    if (usage_)
        usage_->setSample(model_->sample());
}

void SampleInspector::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They do not count as a new appearance, so no analysis is asked for.
    if (!event->spontaneous())
        model_->appear();
}

void SampleInspector::refreshHeader()
{
    header_->setIcon(model_->headerIcon(), model_->headerColor());
    header_->setTitle(model_->title());
    header_->setSubtitle(model_->subtitle());
}

void SampleInspector::showTab()
{
    // Only the chosen tab's view exists: leaving Usage drops its loaded relationships.
    delete details_;
    // Cleared because setSample() and the accessors use these pointers to tell which tab exists.
    details_ = nullptr;
    delete usage_;
    usage_ = nullptr;
    if (model_->selectedTab() == SampleInspectorTab::details) {
        details_ = new SampleDetailsTabView(model_->sample(), model_->libraryManager(), model_->library(), store_,
                                            this);
        // Index 3 is the place after header (0), player (1) and tab bar (2), ahead of the stretch.
        // A widget added to the column above the tab would shift it.
        static_cast<QVBoxLayout*>(layout())->insertWidget(3, details_);
    } else {
        usage_ = new SampleUsageTabView(model_->sample(), model_->libraryManager(), onNavigate_, store_, this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(3, usage_);
    }
}
