/*
 * Puts a text column and a control side by side in one row, taking ownership of the control, which
 * must not be null. The description label is created only when a description is given, and
 * description() uses its absence to report that there was none.
 */
#include "views/settings/SettingsRow.h"

#include "views/common/style/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsRow::SettingsRow(const QString& label, const std::optional<QString>& description,
                         QWidget* content, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), content_(content)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label_);
    if (description) {
        description_ = SettingsStyle::caption(*description, this);
        texts->addWidget(description_);
    }
    // The stretch factor gives the spare width to the texts, which pushes the control to the
    // trailing edge.
    row->addLayout(texts, 1);
    row->addStretch(0);
    content_->setParent(this);
    // The label speaks for a control that shows none of its own.
    if (content_->accessibleName().isEmpty())
        content_->setAccessibleName(label);
    row->addWidget(content_, 0, Qt::AlignVCenter);
}

QString SettingsRow::label() const { return label_->text(); }

std::optional<QString> SettingsRow::description() const
{
    if (!description_)
        return std::nullopt;
    return description_->text();
}
