/*
 * Builds three kinds of sheet from one layout. Each constructor sets its own object name, words a
 * summary from its arguments and hands both texts to build, which adds the heading, the summary
 * and a Close button. The sheet does not hide itself on Close: it sets the isPresented binding to
 * false, and the owner of that binding acts on it.
 */
#include "views/main/placeholders/SheetPlaceholder.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString sampleCount(qsizetype count)
{
    // Only exactly one is singular: 0 gives "0 samples", 1 gives "1 sample".
    return QString::number(count) + (count == 1 ? QStringLiteral(" sample") : QStringLiteral(" samples"));
}

} // namespace

SheetPlaceholder::SheetPlaceholder(ExportSheetArguments arguments, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("exportSheet"));
    build(QStringLiteral("Export Samples"),
          sampleCount(arguments.samples.size()) + QStringLiteral(" for ") + arguments.collectionType.displayName(),
          arguments.isPresented);
}

SheetPlaceholder::SheetPlaceholder(NewLibrarySheetArguments arguments, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("newLibrarySheet"));
    build(QStringLiteral("New Collection"), QString(), arguments.isPresented);
}

SheetPlaceholder::SheetPlaceholder(CopyToLibrarySheetArguments arguments, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("copyToLibrarySheet"));
    QString summary = sampleCount(arguments.samples.size());
    // Without a preselected library the summary is the count alone.
    if (arguments.preselectedLibrary)
        summary += QStringLiteral(" to ") + arguments.preselectedLibrary->name();
    build(QStringLiteral("Copy to Library"), summary, arguments.isPresented);
}

void SheetPlaceholder::build(const QString& title, const QString& summary, const Binding<bool>& isPresented)
{
    setWindowTitle(title);
    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    auto* text = new QLabel(summary, this);
    text->setObjectName(QStringLiteral("sheetSummary"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // Close has the reject role, so it arrives as rejected. The binding is captured by copy
    // because the reference ends with the constructor's argument.
    connect(buttons, &QDialogButtonBox::rejected, this, [isPresented] { isPresented.set(false); });
}
