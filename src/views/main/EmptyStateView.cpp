/*
 * Lays out one centred column of icon, title, hint and button, and passes a click on the button to
 * the callback given at construction. The view keeps no state; the widgets belong to it through
 * Qt's parent ownership.
 */
#include "views/main/EmptyStateView.h"

#include "views/common/icons/IconView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyStateView::EmptyStateView(std::function<void()> onAddFolder, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    auto* icon = new IconView(QStringLiteral("folder"), this);
    icon->setFixedSize(48, 48);
    icon->setColor(palette().color(QPalette::PlaceholderText));
    auto* title = new QLabel(QStringLiteral("No Library Selected"), this);
    title->setObjectName(QStringLiteral("emptyStateTitle"));
    QFont font = title->font();
    font.setBold(true);
    // Scaled from the label's own font, so the title follows the platform's size: 10 points become
    // 15.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    title->setFont(font);
    auto* description = new QLabel(QStringLiteral("Add a sample folder to get started"), this);
    description->setObjectName(QStringLiteral("emptyStateDescription"));
    // A changed copy of the label's palette: only WindowText, the role a label draws its text
    // with, takes the dimmer colour.
    QPalette secondary = description->palette();
    secondary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    description->setPalette(secondary);
    auto* add = new QPushButton(QStringLiteral("Add Folder"), this);
    add->setObjectName(QStringLiteral("addFolder"));
    // Called without a check, so onAddFolder must hold a function.
    connect(add, &QPushButton::clicked, this, [onAddFolder = std::move(onAddFolder)] { onAddFolder(); });

    auto* layout = new QVBoxLayout(this);
    // This stretch and the equal one at the end share the spare height, which keeps the column in
    // the middle.
    layout->addStretch(1);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(description, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(add, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}
