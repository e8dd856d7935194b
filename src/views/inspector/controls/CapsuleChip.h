#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QToolButton;

// A row of small parts on a capsule of a tinted colour: the shape of tag chips.
class CapsuleChip : public QWidget {
    Q_OBJECT
public:
    CapsuleChip(const QColor& background, QWidget* parent = nullptr);

protected:
    QHBoxLayout* row() const { return row_; }
    // A borderless symbol button in the caption-2 size that runs `action`.
    QToolButton* addSymbolButton(const QString& symbol, const QColor& color, const QString& objectName,
                                 std::function<void()> action);
    void addTagText(const QString& tag);
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QHBoxLayout* row_;
};

// One tag with an optional remove button; without an action there is no button.
class TagChip : public CapsuleChip {
    Q_OBJECT
public:
    TagChip(const QString& tag, std::function<void()> onRemove, QWidget* parent = nullptr);

    QString tag() const { return tag_; }
    QToolButton* removeButton() const { return removeButton_; }

private:
    QString tag_;
    QToolButton* removeButton_ = nullptr;
};

// A tag that only some of the selected samples carry: add it to all, or remove it from all.
class PartialTagChip : public CapsuleChip {
    Q_OBJECT
public:
    PartialTagChip(const QString& tag, std::function<void()> onAdd, std::function<void()> onRemove,
                   QWidget* parent = nullptr);

    QString tag() const { return tag_; }
    QToolButton* addButton() const { return addButton_; }
    QToolButton* removeButton() const { return removeButton_; }

private:
    QString tag_;
    QToolButton* addButton_ = nullptr;
    QToolButton* removeButton_ = nullptr;
};

// A known tag offered while typing: pressing it adds the tag at once.
class SuggestionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SuggestionButton(const QString& tag, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont captionFont() const;
};

// The suggestion buttons of a tag field in a wrapping row, hidden while there are none.
class SuggestionRow : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionRow(std::function<void(const QString& tag)> onChoose, QWidget* parent = nullptr);

    const QList<QString>& suggestions() const { return suggestions_; }
    void setSuggestions(const QList<QString>& suggestions);
    QList<SuggestionButton*> buttons() const;

private:
    std::function<void(const QString& tag)> onChoose_;
    QList<QString> suggestions_;
};
