#include "views/browser/rows/StatusMark.h"

#include "model/library/Sample.h"
#include "views/browser/BrowserStyle.h"
#include "views/common/style/ColorNames.h"

#include <QColor>

StatusMark statusMark(const Sample& sample, bool isSelected)
{
    if (sample.isIgnored())
        return {false, QStringLiteral("eye.slash"), isSelected ? QColor(Qt::white) : secondaryColor()};
    if (!sample.isAnalyzed())
        return {true, {}, secondaryColor()};
    QColor color;
    switch (sample.status()) {
    case SampleStatus::notAnalyzed: color = secondaryColor(); break;
    case SampleStatus::valid:
    case SampleStatus::validWithWarnings: color = BrowserStyle::named("green"); break;
    case SampleStatus::needsConversion: color = BrowserStyle::named("orange"); break;
    case SampleStatus::invalid: color = BrowserStyle::named("red"); break;
    }
    return {false, sample.statusIcon(), isSelected ? QColor(Qt::white) : color};
}
