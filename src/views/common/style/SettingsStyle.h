#pragma once

#include "views/common/style/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QString>

class ElidedLabel;
class QLabel;
class QWidget;

// The text styles and small shared pieces of the settings window.
namespace SettingsStyle {

QFont title3Font(const QFont& base);
QFont captionFont(const QFont& base);
QFont headlineFont(const QFont& base);

// A caption line in the secondary (or tertiary) colour, word-wrapped.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// The same on one line that ends in "…" where it does not fit (tiles and cards).
ElidedLabel* elidedCaption(const QString& text, QWidget* parent = nullptr);
// Colours the widget's text (labels, buttons and fields alike).
using ::setTextColor;

} // namespace SettingsStyle
