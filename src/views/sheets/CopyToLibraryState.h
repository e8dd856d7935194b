#pragma once

#include "model/library/CopyConfig.h"
#include "model/library/CopyResult.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/SampleWatch.h"
#include "views/sheets/RunningWork.h"
#include "views/sheets/SheetDialogs.h"
#include "views/sheets/SheetOptions.h"
#include "views/sheets/SheetPresentation.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CollectionSpec;
class LibraryManager;

// What the copy sheet shows and does, without widgets: the target library and folder, the
// pre-copy analysis, the conversion preview, the options, the copy and its results.
// Main thread only. changed() fires on every change of the state or of what it derives from
// (the manager's libraries, the samples' analysed values).
class CopyToLibraryState : public QObject {
    Q_OBJECT
public:
    enum class Phase { preparing, copying, complete };

    struct LibraryEntry {
        SampleLibraryPtr library;
        QString iconName;
        QString name;
        QString typeText; // "(Multigrain)"
    };
    struct FolderEntry {
        QString url;
        QString label; // relative to the library's root; "/" for the root itself
    };
    struct ResultGroup {
        QString iconName;
        QString colorName;
        QString headline;
        QStringList details;
        bool detailsInColor = false; // else secondary
    };

    CopyToLibraryState(QList<SamplePtr> samples, LibraryManager& libraryManager, PresentedBinding isPresented,
                       SampleLibraryPtr preselectedLibrary, std::optional<QString> preselectedFolderURL,
                       SheetDialogs dialogs, QObject* parent = nullptr);

    const QList<SamplePtr>& samples() const { return samples_; }
    const SampleLibraryPtr& selectedLibrary() const { return selectedLibrary_; }
    const std::optional<QString>& selectedFolderURL() const { return selectedFolderURL_; }
    // Its changes are this state's changes too.
    SheetOptions& options() const { return *options_; }
    bool isCopying() const { return isCopying_; }
    std::pair<int, int> copyProgress() const { return copyProgress_; }
    const std::optional<CopyResult>& copyResult() const { return copyResult_; }
    bool isAnalyzing() const { return isAnalyzing_; }

    // --- derived -----------------------------------------------------------------------------
    QList<SampleLibraryPtr> moduleLibraries() const;
    QList<SamplePtr> samplesNeedingConversion() const;
    QList<SamplePtr> readySamples() const;
    QList<SamplePtr> samplesToCopy() const;
    Phase phase() const;
    QString title() const;

    QString selectedCountText() const;
    QList<LibraryEntry> libraryEntries() const;
    // Empty while no library is selected.
    QList<FolderEntry> folderEntries() const;
    static QString folderLabel(const QString& folderURL, const QString& rootURL);
    // Present while the pre-copy analysis runs; the preview then shows nothing else.
    std::optional<QString> analysisText() const;
    std::optional<QString> readyText() const;
    std::optional<QString> conversionText() const;
    QStringList targetFormatLines() const;
    QString willCopyText() const;
    bool canCopy() const;
    QList<ResultGroup> resultGroups() const;
    std::optional<RunningWork> runningWork() const;

    // --- gestures ------------------------------------------------------------------------------
    // Preselection, then the pre-copy analysis; once per sheet.
    void appear();
    // None: "Select a library...".
    void selectLibrary(const SampleLibraryPtr& library);
    // None: "Select a folder...".
    void selectFolder(const std::optional<QString>& folderURL);
    void copy();
    // "Cancel" and "Done"; nothing closes the sheet while it copies.
    void dismiss();
    void revealInFinder();

signals:
    void changed();

private:
    const CollectionSpec* targetSpec() const;
    QCoro::Task<> runAnalysis();
    QCoro::Task<> runCopy(QList<SamplePtr> samples, CopyConfig config);
    void watchLibraries();
    void watchSamples();
    // The library-change rule, run after every change of the selected library.
    void applyLibraryChange();
    template <typename T>
    void set(T& field, T value);

    QList<SamplePtr> samples_;
    QPointer<LibraryManager> libraryManager_;
    PresentedBinding isPresented_;
    SampleLibraryPtr preselectedLibrary_;
    std::optional<QString> preselectedFolderURL_;
    SheetDialogs dialogs_;

    SampleLibraryPtr selectedLibrary_;
    std::optional<QString> selectedFolderURL_;
    SheetOptions* options_;
    bool isCopying_ = false;
    std::pair<int, int> copyProgress_{0, 0};
    std::optional<CopyResult> copyResult_;
    bool isAnalyzing_ = false;
    int analyzedCount_ = 0;

    bool appeared_ = false;
    QList<QMetaObject::Connection> libraryConnections_;
    // One for each library that lists some of the samples.
    std::vector<std::unique_ptr<SampleWatch>> sampleWatches_;
};
