#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class IconView;

// The heading of one settings section: its symbol and its title.
class SettingsSectionHeader : public QWidget {
    Q_OBJECT
public:
    SettingsSectionHeader(const QString& title, const QString& icon, QWidget* parent = nullptr);

    QString title() const;
    QString icon() const;

private:
    IconView* iconView_;
    QLabel* titleLabel_;
};
