/*
 * Builds a page whose two switches and quality radio group store each change as the user makes it.
 * The stored quality text is read once, during construction, and passes through shownQuality for
 * both the selected button and the caption, so the two agree even when the text names no known
 * quality. Later picks reach the caption through the radio group's callback.
 */
#include "views/settings/ConversionSettingsView.h"

#include "audio/convert/ConversionQuality.h"
#include "platform/Preferences.h"
#include "views/common/style/SettingsStyle.h"
#include "views/common/widgets/SettingsPage.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/StoredSetting.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

ConversionQuality shownQuality(const QString& stored)
{
    // The fallback affects only what is shown; the stored text stays as it is until the user picks
    // a quality.
    return conversionQualityFromString(stored).value_or(ConversionQuality::fast);
}

} // namespace

QString ConversionSettingsView::qualityCaption(const QString& storedQuality)
{
    return shownQuality(storedQuality) == ConversionQuality::highQuality
        ? QStringLiteral("Best quality resampling (slower)")
        : QStringLiteral("Faster conversion using default algorithm");
}

ConversionSettingsView::ConversionSettingsView(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(this);
    outer->addWidget(page);

    auto* exportDefaults =
        page->addSection(QStringLiteral("Export Defaults"), QStringLiteral("square.and.arrow.up"));
    exportDefaults->addWidget(new SettingsRow(
        QStringLiteral("Convert incompatible files"),
        QStringLiteral("Automatically convert files that don't match the target format"),
        StoredSetting::toggle(Preferences::defaultConvert)));
    exportDefaults->addWidget(new SettingsRow(
        QStringLiteral("Truncate long samples"),
        QStringLiteral("Trim samples that exceed the target module's duration limit"),
        StoredSetting::toggle(Preferences::defaultTruncate)));

    auto* quality =
        page->addSection(QStringLiteral("Conversion Quality"), QStringLiteral("slider.horizontal.3"));
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->setContentsMargins(0, 4, 0, 4);
    column->addWidget(new QLabel(QStringLiteral("Sample rate conversion algorithm")));
    const QString stored = Preferences::value(Preferences::conversionQuality);
    QList<StoredSetting::Choice> choices;
    // toString gives both the button's text and the string that is stored, so rewording it also
    // changes what gets saved.
    for (const ConversionQuality q : allConversionQualities())
        choices.append({toString(q), {}});
    // Made before the radio group because the group's callback captures it, but added to the
    // column afterwards so that it sits underneath.
    QLabel* caption = SettingsStyle::caption(qualityCaption(stored));
    caption->setObjectName(QStringLiteral("qualityCaption"));
    // Passing the stored text directly would leave no button checked when it matches none of the
    // choices.
    column->addWidget(StoredSetting::radioGroup(
        Preferences::conversionQuality.key, choices, toString(shownQuality(stored)),
        [caption](const QString& value) { caption->setText(qualityCaption(value)); }));
    column->addWidget(caption);
    quality->addLayout(column);
}
