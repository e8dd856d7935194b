/*
 * Builds the panel for a selection of several samples once, in the constructor, and afterwards
 * only rewrites the numbers in its rows. The sample list is fixed at construction, so the header's
 * count stays as first written, while validity counts, size and duration come from a fresh
 * SelectionSummary at each refresh. Changes reported by the library go through SampleWatch to
 * CoalescedRefresh, which calls refresh(); the constructor calls it once directly to fill the
 * empty rows.
 */
#include "views/inspector/sample/MultipleSamplesInspector.h"

#include "platform/ByteCountFormatter.h"
#include "views/common/style/ColorNames.h"
#include "views/inspector/blocks/CoalescedRefresh.h"
#include "views/inspector/blocks/InspectorFormatting.h"
#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/metadata/MultiSampleMetadataEditorView.h"
#include "views/inspector/sample/SelectionSummary.h"

#include <QVBoxLayout>

MultipleSamplesInspector::MultipleSamplesInspector(QList<SamplePtr> samples, const SampleLibraryPtr& library,
                                                   MetadataStore* store, QWidget* parent)
    : QWidget(parent), samples_(std::move(samples))
{
    // The count is read from samples_, since the samples parameter has already been moved from.
    header_ = new InspectorHeader(QStringLiteral("square.stack.fill"), colorFromName(QStringLiteral("blue")),
                                  QString::number(samples_.size()) + QStringLiteral(" Samples"),
                                  QStringLiteral("Multiple Selection"), this);
    editor_ = new MultiSampleMetadataEditorView(samples_, library, store, this);

    auto* selection = new InspectorSection(QStringLiteral("Selection"), this);
    total_ = new StatRow(QStringLiteral("Total"), {});
    valid_ = new StatRow(QStringLiteral("Valid"), {}, colorFromName(QStringLiteral("green")));
    needsConversion_ = new StatRow(QStringLiteral("Needs Conversion"), {}, colorFromName(QStringLiteral("orange")));
    invalid_ = new StatRow(QStringLiteral("Invalid"), {}, colorFromName(QStringLiteral("red")));
    // The order here is the order on screen, and selectionRows() returns the rows in the same
    // order.
    for (StatRow* row : {total_, valid_, needsConversion_, invalid_})
        selection->addRow(row);
    auto* totals = new InspectorSection(QStringLiteral("Totals"), this);
    size_ = new StatRow(QStringLiteral("Size"), {});
    duration_ = new StatRow(QStringLiteral("Duration"), {});
    totals->addRow(size_);
    totals->addRow(duration_);

    QVBoxLayout* layout = makeStack(this, 16);
    layout->addWidget(header_);
    layout->addWidget(makeDivider(this));
    layout->addWidget(editor_);
    layout->addWidget(makeDivider(this));
    layout->addWidget(selection);
    layout->addWidget(totals);
    layout->addStretch(1);

    // Made before the watch below, which is given refresh_ as an argument and calls request() on
    // it.
    refresh_ = new CoalescedRefresh([this] { refresh(); }, 0, this);
    using Field = LibraryChanges::Field;
    sampleWatch_.watch(library, samples_, Field::validation | Field::analysis, refresh_,
                       [this](const SampleWatch::Heard& heard) {
                           // Notices that name no changed sample are ignored. The others ask for a
                           // refresh rather than running one.
                           if (!heard.changed.isEmpty())
                               refresh_->request();
                       });
    // Without this first call the rows would keep their empty values until some sample changed.
    refresh();
}

void MultipleSamplesInspector::refresh()
{
    // Everything is summed again from samples_ instead of adjusted by the change, so repeated or
    // merged notices cannot make the totals drift.
    const SelectionSummary summary = SelectionSummary::of(samples_);
    total_->setValue(QString::number(summary.total));
    valid_->setValue(QString::number(summary.valid));
    needsConversion_->setValue(QString::number(summary.needsConversion));
    invalid_->setValue(QString::number(summary.invalid));
    size_->setValue(formatFileSize(summary.totalBytes));
    duration_->setValue(formatShortDuration(summary.totalSeconds));
}
