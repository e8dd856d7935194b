/*
 * Holds the choices and the progress of copying samples into a library, and derives from them the
 * texts and lists that a view shows. Nothing derived is stored: any relevant change emits changed,
 * and the view asks again. A run goes from appear, which picks a library and starts the analysis,
 * through selectLibrary and selectFolder, to copy, which hands a fixed configuration to the
 * library manager. The analysis and the copy are coroutines that may resume after this object is
 * gone, so they watch it through a QPointer.
 */
#include "views/sheets/CopyToLibraryState.h"

#include "library/manager/LibraryManager.h"
#include "model/library/CopySkipReason.h"
#include "model/rules/CollectionRules.h"
#include "platform/Printf.h"
#include "views/sheets/ResultLines.h"
#include "views/sheets/SampleCountText.h"

#include <QHash>

namespace {

// Libraries are compared by id, so two objects with the same id count as one library. Two nulls
// are equal too, while null and a library are not.
bool sameLibrary(const SampleLibraryPtr& a, const SampleLibraryPtr& b)
{
    if (!a || !b)
        return !a && !b;
    return a->id() == b->id();
}

QString countOf(qsizetype count) { return cformat("%lld", static_cast<long long>(count)); }

} // namespace

CopyToLibraryState::CopyToLibraryState(QList<SamplePtr> samples, LibraryManager& libraryManager,
                                       PresentedBinding isPresented, SampleLibraryPtr preselectedLibrary,
                                       std::optional<QString> preselectedFolderURL, SheetDialogs dialogs,
                                       QObject* parent)
    : QObject(parent),
      samples_(std::move(samples)),
      libraryManager_(&libraryManager),
      isPresented_(std::move(isPresented)),
      preselectedLibrary_(std::move(preselectedLibrary)),
      preselectedFolderURL_(std::move(preselectedFolderURL)),
      dialogs_(std::move(dialogs)),
      options_(new SheetOptions(false, this))
{
    // A changed option alters the count to copy and whether copying is possible, so it is
    // announced like a change of the state itself.
    connect(options_, &SheetOptions::changed, this, &CopyToLibraryState::changed);
    // The watches are renewed before the signal goes out, so that new libraries are already
    // followed when the view redraws.
    connect(&libraryManager, &LibraryManager::librariesChanged, this, [this] {
        watchLibraries();
        emit changed();
    });
    watchLibraries();
}

void CopyToLibraryState::watchSamples()
{
    // The preview follows the samples' values as an analysis fills them in, each sample's through
    // the library that lists it; the sheet's own analysis tells it of each sample it measured.
    sampleWatches_.clear();
    // Samples are grouped so that each library gets a single watch for all of its samples. The
    // keys are pointers from the same list that the loop below walks; a sample that no library
    // lists is not watched.
    QHash<const SampleLibrary*, QList<SamplePtr>> listed;
    const QList<SampleLibraryPtr> libraries = libraryManager_->libraries();
    for (const SamplePtr& sample : std::as_const(samples_))
        if (const SampleLibraryPtr library = SampleLibrary::of(*sample, libraries))
            listed[library.get()].append(sample);
    using Field = LibraryChanges::Field;
    for (const SampleLibraryPtr& library : libraries) {
        const auto found = listed.constFind(library.get());
        if (found == listed.cend())
            continue;
        // Each watch is held by pointer, so it keeps its address while the container grows.
        sampleWatches_.push_back(std::make_unique<SampleWatch>());
        sampleWatches_.back()->watch(library, *found, Field::analysis | Field::validation, this,
                                     [this](const SampleWatch::Heard&) { emit changed(); });
    }
}

template <typename T>
void CopyToLibraryState::set(T& field, T value)
{
    // An unchanged value emits nothing, which spares the view a redraw, for instance when the same
    // progress is reported twice.
    if (field == value)
        return;
    field = std::move(value);
    emit changed();
}

void CopyToLibraryState::watchLibraries()
{
    // Old connections go first; otherwise a library that stays in the list would be connected
    // again each time and emit changed several times over, and a removed one would still be heard.
    for (const auto& connection : libraryConnections_)
        disconnect(connection);
    libraryConnections_.clear();
    if (!libraryManager_)
        return;
    // The sample watches depend on which library lists a sample, so they are rebuilt together with
    // the list of libraries.
    watchSamples();
    for (const SampleLibraryPtr& library : libraryManager_->libraries()) {
        SampleLibrary* l = library.get();
        // Looping over the signals in braces works only because all of them have the same type; a
        // signal with other arguments needs a connect of its own.
        for (auto signal : {&SampleLibrary::nameChanged, &SampleLibrary::urlChanged, &SampleLibrary::rootItemsChanged,
                            &SampleLibrary::collectionTypeChanged, &SampleLibrary::isMasterLibraryChanged})
            libraryConnections_ << connect(l, signal, this, &CopyToLibraryState::changed);
    }
}

// --- derived ---------------------------------------------------------------------------------

QList<SampleLibraryPtr> CopyToLibraryState::moduleLibraries() const
{
    QList<SampleLibraryPtr> libraries;
    if (!libraryManager_)
        return libraries;
    // Master libraries are left out, as they are not offered as a target.
    for (const SampleLibraryPtr& library : libraryManager_->libraries())
        if (!library->isMasterLibrary())
            libraries << library;
    return libraries;
}

const CollectionSpec* CopyToLibraryState::targetSpec() const
{
    // Null means that no library is selected, and each caller has to test for it.
    return selectedLibrary_ ? &selectedLibrary_->collectionType().spec() : nullptr;
}

QList<SamplePtr> CopyToLibraryState::samplesNeedingConversion() const
{
    QList<SamplePtr> list;
    // Without a target there is nothing to measure the samples against, so this list and that of
    // readySamples are both empty, and neither preview line appears.
    if (const CollectionSpec* spec = targetSpec())
        for (const SamplePtr& sample : samples_)
            if (LibraryManager::needsConversion(*sample, *spec))
                list << sample;
    return list;
}

QList<SamplePtr> CopyToLibraryState::readySamples() const
{
    QList<SamplePtr> list;
    // The exact opposite of the test in samplesNeedingConversion: with a target, each sample is in
    // one of the two lists and never in both.
    if (const CollectionSpec* spec = targetSpec())
        for (const SamplePtr& sample : samples_)
            if (!LibraryManager::needsConversion(*sample, *spec))
                list << sample;
    return list;
}

QList<SamplePtr> CopyToLibraryState::samplesToCopy() const
{
    // With 10 samples of which 3 need conversion, this gives all 10 when converting is on and 7
    // when it is off. With converting on the list is full even before a library is chosen, so
    // canCopy has to check the library separately.
    return options_->convertIfNeeded() ? samples_ : readySamples();
}

CopyToLibraryState::Phase CopyToLibraryState::phase() const
{
    // The phase is worked out from the result and the copying flag, not stored. The result is
    // tested first, so once there is one the phase stays complete.
    if (copyResult_)
        return Phase::complete;
    if (isCopying_)
        return Phase::copying;
    return Phase::preparing;
}

QString CopyToLibraryState::title() const
{
    switch (phase()) {
    case Phase::complete:
        return QStringLiteral("Copy Complete");
    case Phase::copying:
        return QStringLiteral("Copying...");
    case Phase::preparing:
        break;
    }
    return QStringLiteral("Copy to Library");
}

QString CopyToLibraryState::selectedCountText() const
{
    return sampleCountText(samples_.size(), QStringLiteral(" selected"));
}

QList<CopyToLibraryState::LibraryEntry> CopyToLibraryState::libraryEntries() const
{
    QList<LibraryEntry> entries;
    for (const SampleLibraryPtr& library : moduleLibraries()) {
        const CollectionType& type = library->collectionType();
        entries << LibraryEntry{library, type.iconName(), library->name(),
                                QLatin1Char('(') + type.displayName() + QLatin1Char(')')};
    }
    return entries;
}

QList<CopyToLibraryState::FolderEntry> CopyToLibraryState::folderEntries() const
{
    QList<FolderEntry> entries;
    if (!selectedLibrary_ || !libraryManager_)
        return entries;
    // The labels are the folder URLs relative to the library's root; the full URL is kept beside
    // each one as the value to select.
    for (const QString& url : libraryManager_->folderURLs(selectedLibrary_))
        entries << FolderEntry{url, folderLabel(url, selectedLibrary_->url())};
    return entries;
}

QString CopyToLibraryState::folderLabel(const QString& folderURL, const QString& rootURL)
{
    // Only the leading root is taken off: the same text deeper in the path is a real folder name.
    QString label = folderURL;
    // With the root "/music/kit" the folder "/music/kit/drums" becomes "/drums".
    if (!rootURL.isEmpty() && label.startsWith(rootURL))
        label.remove(0, rootURL.size());
    // The root itself leaves nothing over and is shown as "/".
    return label.isEmpty() ? QStringLiteral("/") : label;
}

std::optional<QString> CopyToLibraryState::analysisText() const
{
    if (!isAnalyzing_)
        return std::nullopt;
    // The total is what is still unanalyzed plus what this run has done. Starting with 5
    // unanalyzed samples, after 2 there are 3 pending, which gives "2/5".
    qsizetype pending = 0;
    for (const SamplePtr& sample : samples_)
        if (!sample->isAnalyzed())
            ++pending;
    return QStringLiteral("Analyzing samples... (") + countOf(analyzedCount_) + QLatin1Char('/')
         + countOf(pending + analyzedCount_) + QLatin1Char(')');
}

std::optional<QString> CopyToLibraryState::readyText() const
{
    const auto ready = readySamples();
    // No value, rather than a text with zero, lets the view leave the line out; conversionText
    // does the same.
    if (ready.isEmpty())
        return std::nullopt;
    return sampleCountText(ready.size(), QStringLiteral(" ready to copy"));
}

std::optional<QString> CopyToLibraryState::conversionText() const
{
    const auto converting = samplesNeedingConversion();
    if (converting.isEmpty())
        return std::nullopt;
    return sampleCountText(converting.size(), QStringLiteral(" will be converted"));
}

QStringList CopyToLibraryState::targetFormatLines() const
{
    QStringList lines;
    const CollectionSpec* spec = targetSpec();
    if (!spec)
        return lines;
    // Each property of the target may be unset, and then its line is missing. The rate is shown in
    // whole kHz: 48000 gives "48kHz".
    if (const auto rate = spec->sampleRate())
        lines << QStringLiteral("Sample rate: ") + cformat("%lld", static_cast<long long>(*rate / 1000))
                     + QStringLiteral("kHz");
    if (const auto bits = spec->bitDepth()) {
        // Whether the format is floating point is told by the conversion target, not by the bit
        // depth.
        const bool isFloat = spec->conversionTarget().isFloat;
        lines << QStringLiteral("Bit depth: ") + cformat("%lld", static_cast<long long>(*bits))
                     + QStringLiteral("-bit") + (isFloat ? QStringLiteral(" float") : QString());
    }
    // Any channel count other than 1 is shown as stereo.
    if (const auto channels = spec->channels())
        lines << QStringLiteral("Channels: ") + (*channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo"));
    if (const auto maximum = spec->maxDuration())
        lines << QStringLiteral("Max duration: ") + cformat("%lld", static_cast<long long>(*maximum))
                     + QStringLiteral("s");
    return lines;
}

QString CopyToLibraryState::willCopyText() const { return sampleCountText(samplesToCopy().size()); }

bool CopyToLibraryState::canCopy() const
{
    // The last test matters when converting is off and every sample would need it: a library and a
    // folder are chosen, yet nothing is left to copy.
    return phase() == Phase::preparing && selectedLibrary_ && selectedFolderURL_ && !samplesToCopy().isEmpty();
}

QList<CopyToLibraryState::ResultGroup> CopyToLibraryState::resultGroups() const
{
    QList<ResultGroup> groups;
    if (!copyResult_)
        return groups;
    const CopyResult& result = *copyResult_;

    // The groups come in a fixed order (copied, skipped, failed), and an empty one is left out.
    if (!result.copied.isEmpty()) {
        ResultGroup group{QStringLiteral("checkmark.circle.fill"), QStringLiteral("green"),
                          sampleCountText(result.copied.size(), QStringLiteral(" copied")), {}, false};
        // Converted samples are part of the copied ones, so their number is a detail under that
        // headline and not a group of its own.
        const auto converted = std::count_if(result.copied.begin(), result.copied.end(),
                                             [](const CopySampleResult& entry) { return entry.wasConverted; });
        if (converted > 0)
            group.details << countOf(converted) + QStringLiteral(" converted to target format");
        groups << group;
    }
    if (!result.skipped.isEmpty())
        groups << ResultGroup{QStringLiteral("arrow.right.circle.fill"), QStringLiteral("orange"),
                              sampleCountText(result.skipped.size(), QStringLiteral(" skipped")),
                              ResultLines::of(result.skipped,
                                              [](const CopySkippedSample& entry) { return description(entry.reason); }),
                              false};
    // The closing true asks for the details in the group's colour, so the error texts stand out in
    // red.
    if (!result.failed.isEmpty())
        groups << ResultGroup{QStringLiteral("xmark.circle.fill"), QStringLiteral("red"),
                              sampleCountText(result.failed.size(), QStringLiteral(" failed")),
                              ResultLines::of(result.failed, [](const CopyFailedSample& entry) { return entry.error; }),
                              true};
    return groups;
}

std::optional<RunningWork> CopyToLibraryState::runningWork() const
{
    if (!isCopying_)
        return std::nullopt;
    // The text names the sample in hand: at 0 of 5 it says "Copying 1 of 5". The min keeps the
    // last step at 5 of 5 instead of 6 of 5.
    const auto [handled, total] = copyProgress_;
    return RunningWork{QStringLiteral("Copying to \u201c") + (selectedLibrary_ ? selectedLibrary_->name() : QString())
                           + QStringLiteral("\u201d"),
                       QStringLiteral("Copying ") + countOf(std::min(handled + 1, total)) + QStringLiteral(" of ")
                           + countOf(total)};
}

// --- gestures ----------------------------------------------------------------------------------

void CopyToLibraryState::appear()
{
    // Showing the sheet again must neither replace the user's selection nor start a second
    // analysis.
    if (appeared_)
        return;
    appeared_ = true;
    if (!selectedLibrary_) {
        const auto libraries = moduleLibraries();
        // A preselected library wins, otherwise the first module library is taken; value(0) gives
        // null for an empty list, and the selection then stays empty.
        selectedLibrary_ = preselectedLibrary_ ? preselectedLibrary_ : libraries.value(0);
        if (selectedLibrary_)
            applyLibraryChange();
        emit changed();
    }
    // The returned task is not kept: a QCoro task starts at once and runs on by itself when its
    // handle is dropped.
    runAnalysis();
}

void CopyToLibraryState::selectLibrary(const SampleLibraryPtr& library)
{
    // Choosing the library that is already selected is ignored, since applyLibraryChange would
    // reset the folder picked by the user.
    if (phase() != Phase::preparing || sameLibrary(library, selectedLibrary_))
        return;
    selectedLibrary_ = library;
    applyLibraryChange();
    emit changed();
}

void CopyToLibraryState::applyLibraryChange()
{
    if (!selectedLibrary_) {
        // "Select a library...": with no preselection both sides are "none" and the folder stays.
        if (preselectedLibrary_)
            selectedFolderURL_.reset();
        return;
    }
    // Back on the preselected library its own folder returns; any other library starts at its
    // root. Either way a folder that is not one of this library's would send the copy outside
    // the collection, so the root replaces it.
    if (sameLibrary(selectedLibrary_, preselectedLibrary_))
        selectedFolderURL_ = preselectedFolderURL_ ? preselectedFolderURL_ : selectedLibrary_->url();
    else
        selectedFolderURL_ = selectedLibrary_->url();
    // Both branches above have set a folder, so it can be dereferenced here.
    if (libraryManager_ && !libraryManager_->folderURLs(selectedLibrary_).contains(*selectedFolderURL_))
        selectedFolderURL_ = selectedLibrary_->url();
}

void CopyToLibraryState::selectFolder(const std::optional<QString>& folderURL)
{
    // Once a copy has started, the destination shown must stay the one it was started with.
    if (phase() == Phase::preparing)
        set(selectedFolderURL_, folderURL);
}

void CopyToLibraryState::copy()
{
    // canCopy guarantees a library and a folder, so the folder can be dereferenced below.
    if (!canCopy() || !libraryManager_)
        return;
    // The choices are copied into the configuration before the phase changes, so later changes of
    // this object do not reach the running copy.
    const CopyConfig config{selectedLibrary_, *selectedFolderURL_, options_->convertIfNeeded(),
                            options_->truncateLongSamples(), options_->overwriteExisting()};
    const QList<SamplePtr> samples = samplesToCopy();
    // The flag and the starting progress are set and announced before runCopy, which begins to run
    // within the call itself; progress it reports then already finds the copying phase.
    isCopying_ = true;
    copyProgress_ = {0, int(samples.size())};
    emit changed();
    runCopy(samples, config);
}

void CopyToLibraryState::dismiss()
{
    // A running copy keeps the sheet open; only after it has ended, or before it has begun, is the
    // binding told to close.
    if (isCopying_)
        return;
    if (isPresented_)
        isPresented_(false);
}

void CopyToLibraryState::revealInFinder()
{
    // The destination is known only from the result, so nothing happens before the copy is
    // complete.
    if (copyResult_ && dialogs_.revealFolder)
        dialogs_.revealFolder(copyResult_->destination);
}

// --- tasks -------------------------------------------------------------------------------------

QCoro::Task<> CopyToLibraryState::runAnalysis()
{
    // Becomes null when this object is destroyed. After each co_await it must be tested before any
    // member is touched, as this may then be dangling.
    QPointer<CopyToLibraryState> self(this);
    // The list lives in the coroutine, so the loop can go on from one suspension to the next
    // without reading samples_.
    QList<SamplePtr> pending;
    for (const SamplePtr& sample : samples_)
        if (!sample->isAnalyzed())
            pending << sample;
    if (pending.isEmpty())
        co_return;
    isAnalyzing_ = true;
    analyzedCount_ = 0;
    emit changed();

    for (const SamplePtr& sample : pending) {
        // The analysis belongs to the sheet: it stops when the sheet goes.
        if (!self || !self->libraryManager_)
            co_return;
        // Samples are analysed one after another, each awaited before the next, so the count below
        // rises by one at a time.
        QCoro::Task<> analysis = self->libraryManager_->analyzeSamples(sample, BuiltInModule::generic);
        co_await analysis;
        if (!self)
            co_return;
        ++self->analyzedCount_;
        emit self->changed();
    }
    // Nothing suspends between the last test of self and here, so the members can be used directly
    // again.
    isAnalyzing_ = false;
    emit changed();
}

// Both parameters are taken by value: they are kept in the coroutine, while the caller's locals
// are gone after the first suspension.
QCoro::Task<> CopyToLibraryState::runCopy(QList<SamplePtr> samples, CopyConfig config)
{
    QPointer<CopyToLibraryState> self(this);
    // The copy itself runs to its end even when the sheet is gone; only the sheet's own
    // state is then left alone.
    QCoro::Task<CopyResult> copying = libraryManager_->copySamplesToLibrary(
        samples, config, [self](int current, int total) {
            // The manager may report progress after the sheet is closed; the captured pointer is
            // then null and the report is dropped.
            if (self)
                self->set(self->copyProgress_, std::make_pair(current, total));
        });
    CopyResult result = co_await copying;
    if (!self)
        co_return;
    // The flag and the result change together before the signal, so the view goes straight from
    // copying to complete and never sees the preparing phase in between.
    isCopying_ = false;
    copyResult_ = std::move(result);
    emit changed();
}
