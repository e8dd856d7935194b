#pragma once

#include "model/templates/CustomPreset.h"

#include <QFrame>
#include <QStringList>

#include <functional>

class ElidedLabel;
class QToolButton;
class QWidget;

// One custom template in the Templates pane: icon, name and audio summary; "Edit" and
// "Delete" appear while the pointer is over the card, and a click selects it.
class CustomPresetCard : public QFrame {
    Q_OBJECT
public:
    CustomPresetCard(const CustomPreset& preset, bool isSelected, std::function<void()> onSelect,
                     std::function<void()> onEdit, std::function<void()> onDelete,
                     QWidget* parent = nullptr);

    const CustomPreset& preset() const { return preset_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    bool isHovering() const { return isHovering_; }

    ElidedLabel* nameLabel() const { return nameLabel_; }
    QToolButton* editButton() const { return editButton_; }
    QToolButton* deleteButton() const { return deleteButton_; }

    // "44kHz", "24-bit", "Stereo": each only when the requirement is set. A rate that gives
    // no whole number of kHz (not finite, or too large) shows nothing.
    static QStringList summary(const CustomPreset::AudioRequirements& audio);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setHovering(bool hovering);

    CustomPreset preset_;
    bool isSelected_;
    std::function<void()> onSelect_;
    bool isHovering_ = false;
    ElidedLabel* nameLabel_;
    QWidget* hoverButtons_;
    QToolButton* editButton_;
    QToolButton* deleteButton_;
};
