#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// One labelled setting: the label, an optional description under it, and the control at the
// trailing side.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const QString& label, const std::optional<QString>& description, QWidget* content,
                QWidget* parent = nullptr);

    QString label() const;
    // Absent when the row was made without one.
    std::optional<QString> description() const;
    QWidget* content() const { return content_; }

private:
    QLabel* label_;
    QLabel* description_ = nullptr;
    QWidget* content_;
};
