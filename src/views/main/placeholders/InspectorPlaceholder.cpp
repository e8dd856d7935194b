/*
 * Shows the current selection as one line of text, rebuilt from the selection's kind at
 * construction and on each change.
 */
#include "views/main/placeholders/InspectorPlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

InspectorPlaceholder::InspectorPlaceholder(InspectorArguments arguments, QWidget* parent)
    : QWidget(parent), arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("inspector"));
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("inspectorSummary"));
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(label_);
    arguments_.selection.onChange(this, [this] { reload(); });
    reload();
}

void InspectorPlaceholder::reload()
{
    const InspectorSelection selection = arguments_.selection.value();
    // The kind decides which field is read, and the pointers are used without a null check:
    // whoever builds a selection must fill the field that matches its kind. A kind without a case
    // would leave the previous text standing.
    switch (selection.kind) {
    case InspectorSelection::Kind::none:
        label_->setText(QStringLiteral("No Selection"));
        break;
    case InspectorSelection::Kind::library:
        label_->setText(selection.library->name());
        break;
    case InspectorSelection::Kind::folder:
        label_->setText(selection.folder->name());
        break;
    case InspectorSelection::Kind::sample:
        label_->setText(selection.sample->name());
        break;
    case InspectorSelection::Kind::multipleSamples:
        // Three samples read "3 Samples".
        label_->setText(QString::number(selection.samples.size()) + QStringLiteral(" Samples"));
        break;
    }
}
