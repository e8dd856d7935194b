#pragma once

#include <QFont>

// The smaller text styles, relative to the font a widget already has.
namespace TextStyles {

// Captions and counts.
QFont captionFont(const QFont& base);
// Secondary lines under a caption.
QFont caption2Font(const QFont& base);

} // namespace TextStyles
