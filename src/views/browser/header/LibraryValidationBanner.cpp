/*
 * Turns the result of a library check into a coloured banner with a clickable line and a list of
 * issues that folds away. issueClass() sorts an issue into one of three classes, and the symbols,
 * colours and summary text all derive from that class. The constructor builds every row once from
 * its own copy of the result, so a new result needs a new banner. After that only the expanded
 * state changes, through setExpanded(), which announces each change with expandedChanged().
 */
#include "views/browser/header/LibraryValidationBanner.h"

#include "views/browser/BrowserStyle.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The frame is wider than the symbol, so symbols of different shapes stay centred in one column
// and the text beside them starts at the same x. `parent` must not be null, as its pixel ratio is
// read.
QLabel* symbolLabel(const QString& symbol, const QColor& color, int side, int frameWidth, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::pixmap(symbol, QSize(side, side), color, parent->devicePixelRatioF()));
    label->setFixedWidth(frameWidth);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Adds a plain "s" for any count but 1: "1 error", "3 errors". It suits only nouns that form their
// plural that way.
QString plural(int count, const char* noun)
{
    return QString::number(count) + u' ' + QLatin1String(noun) + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

LibraryValidationBanner::IssueClass LibraryValidationBanner::issueClass(const LibraryIssue& issue)
{
    switch (issue.kind()) {
    case LibraryIssue::Kind::invalidProjectName:
    case LibraryIssue::Kind::invalidReelName:
    case LibraryIssue::Kind::nestedTooDeep:
    case LibraryIssue::Kind::mixedContent:
        return IssueClass::warning;
    case LibraryIssue::Kind::invalidSamplesInFolder:
        return IssueClass::information;
    // A kind added to LibraryIssue later lands here and counts as an error until it gets a case of
    // its own.
    default:
        return IssueClass::error; // the "too many" limits
    }
}

// The worst class decides. An error ends the loop at once, while a warning is only remembered,
// since an error may still follow. An empty list gives the blue information mark.
LibraryValidationBanner::Mark LibraryValidationBanner::severity(const QList<LibraryIssue>& issues)
{
    bool warning = false;
    for (const LibraryIssue& issue : issues) {
        const IssueClass kind = issueClass(issue);
        if (kind == IssueClass::error)
            return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("red")};
        warning = warning || kind == IssueClass::warning;
    }
    if (warning)
        return {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("orange")};
    return {QStringLiteral("info.circle.fill"), QStringLiteral("blue")};
}

// The filled triangle means a warning in a row but an error in severity(), where rows use the
// cross instead; the colour tells them apart.
LibraryValidationBanner::Mark LibraryValidationBanner::rowMark(const LibraryIssue& issue)
{
    switch (issueClass(issue)) {
    case IssueClass::error: return {QStringLiteral("xmark.circle.fill"), QStringLiteral("red")};
    case IssueClass::warning: return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("orange")};
    case IssueClass::information: break;
    }
    return {QStringLiteral("info.circle.fill"), QStringLiteral("blue")};
}

QString LibraryValidationBanner::summary(const QList<LibraryIssue>& issues)
{
    int errors = 0;
    int warnings = 0;
    for (const LibraryIssue& issue : issues) {
        const IssueClass kind = issueClass(issue);
        // Each comparison adds 0 or 1. Two errors, a warning and an information issue end as 2 and
        // 1, which reads "2 errors, 1 warning"; information issues are left out of the text.
        errors += kind == IssueClass::error;
        warnings += kind == IssueClass::warning;
    }
    if (errors == 0 && warnings == 0)
        return QStringLiteral("Structure Info");
    QStringList parts;
    if (errors > 0)
        parts << plural(errors, "error");
    if (warnings > 0)
        parts << plural(warnings, "warning");
    return parts.join(QStringLiteral(", "));
}

LibraryValidationBanner::LibraryValidationBanner(const LibraryValidation& validation, QWidget* parent)
    : QWidget(parent), validation_(validation)
{
    setObjectName(QStringLiteral("validationBanner"));
    const Mark mark = severity(validation_.issues);
    const QColor color = BrowserStyle::named(mark.color.toLatin1().constData());

    headerLine_ = new QWidget(this);
    headerLine_->setObjectName(QStringLiteral("bannerHeader"));
    headerLine_->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so the banner watches the line's events in
    // eventFilter().
    headerLine_->installEventFilter(this);
    auto* line = new QHBoxLayout(headerLine_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(symbolLabel(mark.symbol, color, 16, 18, headerLine_));
    summary_ = new QLabel(summary(validation_.issues), headerLine_);
    summary_->setObjectName(QStringLiteral("bannerSummary"));
    QFont medium = summary_->font();
    medium.setWeight(QFont::Medium);
    summary_->setFont(medium);
    line->addWidget(summary_);
    line->addStretch(1);
    for (const QString& text : validation_.info) {
        auto* chip = new QLabel(text, headerLine_);
        chip->setObjectName(QStringLiteral("bannerInfo"));
        chip->setFont(BrowserStyle::captionFont(font()));
        chip->setContentsMargins(6, 2, 6, 2);
        // HexArgb keeps the alpha in the style sheet colour: 0.2 becomes 33 in hex at the front.
        // The default name() would drop it and make the chip opaque.
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }")
                                .arg(BrowserStyle::withAlpha(secondaryColor(), 0.2).name(QColor::HexArgb)));
        line->addWidget(chip);
        // The list is only for reading the texts back; the chip belongs to headerLine_.
        infoChips_.append(chip);
    }
    chevron_ = new QLabel(headerLine_);
    chevron_->setFixedWidth(16);
    line->addWidget(chevron_);

    issueList_ = new QWidget(this);
    auto* rows = new QVBoxLayout(issueList_);
    rows->setContentsMargins(24, 0, 0, 0);
    rows->setSpacing(4);
    for (const LibraryIssue& issue : validation_.issues) {
        auto* row = new QWidget(issueList_);
        auto* rowLine = new QHBoxLayout(row);
        rowLine->setContentsMargins(0, 0, 0, 0);
        rowLine->setSpacing(6);
        const Mark issueMark = rowMark(issue);
        rowLine->addWidget(symbolLabel(issueMark.symbol, BrowserStyle::named(issueMark.color.toLatin1().constData()), 13,
                                       16, row));
        auto* message = new QLabel(issue.message(), row);
        message->setObjectName(QStringLiteral("bannerIssue"));
        message->setFont(BrowserStyle::calloutFont(font()));
        // Long messages wrap, so the height of the expanded list depends on the banner's width.
        message->setWordWrap(true);
        rowLine->addWidget(message, 1);
        rows->addWidget(row);
        issueMessages_.append(message);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    column->addWidget(headerLine_);
    column->addWidget(issueList_);
    // The state is already false, so no signal goes out, but this call hides the list and gives
    // the chevron its first pixmap. Both widgets must exist by now.
    setExpanded(false);
}

void LibraryValidationBanner::setExpanded(bool expanded)
{
    // The visibility and the chevron are set even when the state stays the same, because the
    // constructor relies on it. Only the new layout and the signal depend on a real change.
    const bool changed = isExpanded_ != expanded;
    isExpanded_ = expanded;
    issueList_->setVisible(expanded);
    chevron_->setPixmap(SymbolIcons::pixmap(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                            QSize(12, 12), secondaryColor(), devicePixelRatioF()));
    if (changed) {
        updateGeometry();
        emit expandedChanged();
    }
}

QStringList LibraryValidationBanner::infoTexts() const
{
    QStringList texts;
    for (const QLabel* chip : infoChips_)
        texts << chip->text();
    return texts;
}

QStringList LibraryValidationBanner::issueTexts() const
{
    QStringList texts;
    for (const QLabel* message : issueMessages_)
        if (message->isVisibleTo(this))
            texts << message->text();
    return texts;
}

bool LibraryValidationBanner::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on the line toggles; it is consumed here, and other events go on
    // as usual.
    if (watched == headerLine_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryValidationBanner::paintEvent(QPaintEvent*)
{
    const Mark mark = severity(validation_.issues);
    QPainter painter(this);
    // The tint is a tenth opaque, so the background behind the banner shows through.
    painter.fillRect(rect(), BrowserStyle::withAlpha(BrowserStyle::named(mark.color.toLatin1().constData()), 0.1));
}
