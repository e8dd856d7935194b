/*
 * Builds fonts and caption labels for settings by combining the shared text styles with the muted
 * colours. Both caption builders scale the font the new label starts with, and a label made
 * without a parent belongs to the caller.
 */
#include "views/common/style/SettingsStyle.h"

#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyles.h"
#include "views/common/widgets/ElidedLabel.h"

#include <QLabel>

namespace SettingsStyle {

QFont title3Font(const QFont& base)
{
    return textFont(TextStyle::title3, base);
}

QFont captionFont(const QFont& base)
{
    return TextStyles::captionFont(base);
}

QFont headlineFont(const QFont& base)
{
    return textFont(TextStyle::headline, base);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont(label->font()));
    label->setWordWrap(true);
    // The colour is fixed here, from the palette at the time of the call.
    setTextColor(label, secondaryColor());
    return label;
}

ElidedLabel* elidedCaption(const QString& text, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setFont(captionFont(label->font()));
    setTextColor(label, secondaryColor());
    return label;
}

} // namespace SettingsStyle
