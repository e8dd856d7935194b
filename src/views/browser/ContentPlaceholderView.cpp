/*
 * One column of labels and a progress bar serves all three states. Each show function sets the
 * visibility of the icon, bar, title and detail itself, so they can follow one another in any
 * order; the description stays visible throughout and only its text changes.
 */
#include "views/browser/ContentPlaceholderView.h"

#include "views/browser/BrowserStyle.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QLabel* centred(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Changes two roles in a copy of the label's palette and leaves the others alone. A colour set
// this way stays until the next call, so the states that show the title tint it each time.
void tint(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

} // namespace

ContentPlaceholderView::ContentPlaceholderView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contentPlaceholder"));
    // Its picture is drawn when first shown: a start with a library shows the scan's progress,
    // and the symbol's drawing would hold up the window's first frame.
    icon_ = centred(this, "placeholderIcon");
    icon_->hide();
    title_ = centred(this, "placeholderTitle");
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("placeholderProgress"));
    progress_->setFixedWidth(200);
    progress_->setTextVisible(false);
    description_ = centred(this, "placeholderDescription");
    detail_ = centred(this, "placeholderDetail");
    tint(detail_, tertiaryColor());

    auto* column = new QVBoxLayout(this);
    // This stretch and the equal one at the end keep the group vertically centred, whichever
    // widgets are hidden.
    column->addStretch(1);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    // Texts take the whole width, so that a long one wraps instead of being cut.
    column->addWidget(title_);
    column->addSpacing(4);
    column->addWidget(description_);
    column->addWidget(detail_);
    column->addStretch(1);
}

void ContentPlaceholderView::showScanning(const SampleBrowserState::ScanningProgress& progress)
{
    icon_->hide();
    progress_->show();
    // Set before the value because showLoading() leaves the range at 0 to 0. The bar ignores a
    // value outside its range.
    progress_->setRange(0, 1000);
    // Thousandths, cut to a whole step: a fraction of 0.4567 becomes 456.
    progress_->setValue(int(progress.fraction * 1000));
    title_->show();
    title_->setText(QString::number(progress.percent) + u'%');
    // Set on every call, since showEmpty() leaves a larger bold font on the same label.
    title_->setFont(BrowserStyle::title2Font(font()));
    tint(title_, secondaryColor());
    description_->setText(progress.phase);
    detail_->setText(progress.counts.value_or(QString()));
    detail_->setVisible(progress.counts.has_value());
}

void ContentPlaceholderView::showLoading()
{
    icon_->hide();
    progress_->show();
    progress_->setRange(0, 0); // indeterminate
    title_->clear();
    title_->hide();
    description_->setText(QStringLiteral("Loading samples..."));
    detail_->hide();
}

void ContentPlaceholderView::showEmpty(const QString& description)
{
    if (icon_->pixmap().isNull())
        icon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("waveform"), QSize(40, 40), secondaryColor(),
                                             devicePixelRatioF()));
    icon_->show();
    progress_->hide();
    title_->show();
    title_->setText(QStringLiteral("No Samples"));
    // Starts from the view's own font, not the title's, so repeated calls do not enlarge it
    // further: 10 pt gives 13 pt each time.
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(font().pointSizeF() * 1.3);
    title_->setFont(bold);
    tint(title_, BrowserStyle::primary());
    description_->setText(description);
    detail_->hide();
}
