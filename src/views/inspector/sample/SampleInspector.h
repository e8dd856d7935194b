#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/SampleView.h"
#include "views/inspector/sample/SampleInspectorState.h"
#include "views/inspector/sample/SampleUsageTabView.h"

#include <QWidget>

class InspectorHeader;
class InspectorTabBar;
class LibraryManager;
class MetadataStore;
class SampleDetailsTabView;

// The inspector of one sample: header, compact player, the Details/Usage bar and the chosen
// tab. One inspector follows the selection from sample to sample, keeping the chosen tab. The
// compact player is the player screen's, made by `makePlayer`.
class SampleInspector : public QWidget {
    Q_OBJECT
public:
    SampleInspector(SamplePtr sample, const MakeSampleView& makePlayer, LibraryManager* libraryManager,
                    SampleLibraryPtr library, NavigateToSample onNavigateToSample,
                    SampleInspectorState::AnalysisRequest analysisRequest = {}, MetadataStore* store = nullptr,
                    QWidget* parent = nullptr);

    SampleInspectorState* model() const { return model_; }
    void setSample(SamplePtr sample, SampleLibraryPtr library);

    InspectorHeader* header() const { return header_; }
    SampleView* player() const { return player_; }
    InspectorTabBar* tabBar() const { return tabBar_; }
    // Only the chosen tab exists.
    SampleDetailsTabView* detailsTab() const { return details_; }
    SampleUsageTabView* usageTab() const { return usage_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshHeader();
    void showTab();

    SampleInspectorState* model_;
    NavigateToSample onNavigate_;
    MetadataStore* store_;
    InspectorHeader* header_;
    SampleView* player_;
    InspectorTabBar* tabBar_;
    SampleDetailsTabView* details_ = nullptr;
    SampleUsageTabView* usage_ = nullptr;
};
