#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"
#include "views/common/SampleWatch.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LibraryManager;

// The sample inspector's two tabs; the raw value is also the button's help text.
enum class SampleInspectorTab { details, usage };
QString toString(SampleInspectorTab tab);
std::optional<SampleInspectorTab> sampleInspectorTabFromString(const QString& text);

// The sample inspector's state: the sample shown, its library, the chosen tab (kept while the
// same inspector shows one sample after another), and the request for analysis that showing
// an unanalysed sample makes, once per appearance or change of sample. Main thread only.
class SampleInspectorState : public QObject {
    Q_OBJECT
public:
    // How analysis is asked for; by default the library manager's priority analysis.
    using AnalysisRequest = std::function<QCoro::Task<>(SamplePtr sample, CollectionType type)>;

    SampleInspectorState(SamplePtr sample, LibraryManager* libraryManager, SampleLibraryPtr library,
                         AnalysisRequest request = {}, QObject* parent = nullptr);

    const SamplePtr& sample() const { return sample_; }
    const SampleLibraryPtr& library() const { return library_; }
    LibraryManager* libraryManager() const;
    // Another sample (or library) in the same inspector; a new sample is asked for once.
    void setSample(SamplePtr sample, SampleLibraryPtr library);
    // The inspector came on screen.
    void appear();

    SampleInspectorTab selectedTab() const { return selectedTab_; }
    void setSelectedTab(SampleInspectorTab tab);

    QString headerIcon() const;
    QColor headerColor() const;
    QString title() const;
    // The file extension in capitals: "WAV".
    QString subtitle() const;

signals:
    void selectedTabChanged();
    // The sample's verdict changed: the header redraws.
    void statusChanged();

private:
    void requestAnalysis();
    void watchSample();
    static QCoro::Task<> askManager(QPointer<LibraryManager> manager, SamplePtr sample, CollectionType type);
    static QCoro::Task<> runRequest(AnalysisRequest request, SamplePtr sample, CollectionType type);

    SamplePtr sample_;
    QPointer<LibraryManager> libraryManager_;
    SampleLibraryPtr library_;
    AnalysisRequest request_;
    SampleInspectorTab selectedTab_ = SampleInspectorTab::details;
    SampleWatch sampleWatch_;
};
