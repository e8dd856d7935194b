/*
 * Lays out a library's header, statistics, structure and location, and fills them from
 * LibraryInspectorState, which does the counting. Its changed signal leads to refresh, which
 * rewrites texts and numbers in place; structureChanged leads to rebuildStructure, which replaces
 * the rows of the structure section. The constructor calls both once for the first fill. The
 * structure section exists only while the library has a verdict.
 */
#include "views/inspector/library/LibraryInspector.h"

#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/library/LibraryInspectorState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QColor named(const char* name) { return colorFromName(QString::fromLatin1(name)); }

} // namespace

LibraryInspector::IssueLook LibraryInspector::issueLook(LibraryIssue::Kind kind)
{
    using Kind = LibraryIssue::Kind;
    switch (kind) {
    case Kind::invalidProjectName:
    case Kind::invalidReelName:
    case Kind::nestedTooDeep:
    case Kind::mixedContent:
        return {QStringLiteral("exclamationmark.triangle.fill"), named("orange")};
    case Kind::invalidSamplesInFolder:
        return {QStringLiteral("info.circle.fill"), named("blue")};
    // Kinds without a case of their own get the red cross, so a newly added kind shows as an error
    // until it is listed above.
    default:
        return {QStringLiteral("xmark.circle.fill"), named("red")};
    }
}

LibraryInspector::LibraryInspector(SampleLibraryPtr library, QWidget* parent)
    : QWidget(parent), model_(new LibraryInspectorState(std::move(library), this))
{
    // The library parameter has been moved into the model by now, so it has to be read back from
    // there.
    const SampleLibraryPtr& shown = model_->library();
    header_ = new InspectorHeader(QStringLiteral("folder.fill"), named("blue"), shown->name(),
                                  shown->structureDescription(), this);

    auto* statistics = new InspectorSection(QStringLiteral("Statistics"), this);
    statistics->setObjectName(QStringLiteral("statistics"));
    total_ = new StatRow(QStringLiteral("Total Samples"), {}, std::nullopt, statistics);
    valid_ = new StatRow(QStringLiteral("Valid"), {}, named("green"), statistics);
    needsConversion_ = new StatRow(QStringLiteral("Needs Conversion"), {}, named("orange"), statistics);
    invalid_ = new StatRow(QStringLiteral("Invalid"), {}, named("red"), statistics);
    for (StatRow* row : {total_, valid_, needsConversion_, invalid_})
        statistics->addRow(row);

    InspectorSection* location = makeLocationSection(shown->url(), &location_, this);

    QVBoxLayout* layout = makeStack(this, 16);
    layout->addWidget(header_);
    layout->addWidget(makeDivider(this));
    layout->addWidget(statistics);
    layout->addWidget(location);
    layout->addStretch(1);

    connect(model_, &LibraryInspectorState::changed, this, &LibraryInspector::refresh);
    connect(model_, &LibraryInspectorState::structureChanged, this, &LibraryInspector::rebuildStructure);
    // Runs after the layout is filled, because it inserts its section by position.
    rebuildStructure();
    refresh();
}

void LibraryInspector::refresh()
{
    const SampleLibraryPtr& shown = model_->library();
    header_->setTitle(shown->name());
    header_->setSubtitle(shown->structureDescription());
    // The total is the length of the sample list, so it can exceed the sum of the rows below. Of
    // 10 samples with 5 valid, 1 to convert, 1 invalid, 2 ignored and 1 not yet analysed or
    // judged, the rows show 10, 5, 1 and 1.
    total_->setValue(QString::number(model_->totalSamples()));
    valid_->setValue(QString::number(model_->validCount()));
    needsConversion_->setValue(QString::number(model_->needsConversionCount()));
    invalid_->setValue(QString::number(model_->invalidCount()));
    location_->setText(shown->url());
}

void LibraryInspector::rebuildStructure()
{
    const std::optional<LibraryValidation>& verdict = model_->library()->structureValidation();
    if (!verdict) {
        // Deleting the section also takes it out of the layout. The pointer is cleared so that
        // structureSection reports none and a later verdict builds a new one.
        delete structure_;
        structure_ = nullptr;
        return;
    }
    // An existing section keeps its place and only gets new rows. A new one goes in at index 3,
    // after the header (0), the divider (1) and the statistics (2), so a widget added above it in
    // the constructor means changing that index.
    if (!structure_) {
        structure_ = new InspectorSection(QStringLiteral("Structure"), this);
        structure_->setObjectName(QStringLiteral("structure"));
        // Between the statistics and the location.
        static_cast<QVBoxLayout*>(layout())->insertWidget(3, structure_);
    }
    // The rows of the previous verdict go first, as everything below only adds.
    structure_->clearRows();
    if (verdict->isValid)
        structure_->addRow(makeSymbolRow(QStringLiteral("checkmark.circle.fill"), named("green"),
                                     QStringLiteral("Valid Structure"), TextStyle::body, 6));
    else
        structure_->addRow(makeSymbolRow(QStringLiteral("exclamationmark.triangle.fill"), named("orange"),
                                     QStringLiteral("Issues Found"), TextStyle::body, 6));
    // Issues and info lines are listed whatever the headline says, so a valid verdict that carries
    // some shows them too.
    for (const LibraryIssue& issue : verdict->issues) {
        const IssueLook look = issueLook(issue.kind());
        structure_->addRow(makeSymbolRow(look.symbol, look.tint, issue.message(), TextStyle::caption, 6));
    }
    for (const QString& line : verdict->info) {
        auto* label = new QLabel(line);
        label->setObjectName(QStringLiteral("infoLine"));
        label->setWordWrap(true);
        setTextStyle(label, TextStyle::caption);
        setTextColor(label, secondaryColor());
        structure_->addRow(label);
    }
}
