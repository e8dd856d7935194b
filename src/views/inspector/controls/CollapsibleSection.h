#pragma once

#include <QAbstractButton>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

// The clickable header row of a collapsible section: the title at the left, a chevron at the
// right that points down when open and right when closed.
class SectionHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SectionHeaderButton(const QString& title, QWidget* parent = nullptr);

    // Degrees: 0 points down, -90 points right.
    qreal chevronAngle() const { return chevronAngle_; }
    void setChevronAngle(qreal degrees);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    int chevronSide() const;

    qreal chevronAngle_ = 0;
};

// A titled section whose content the user shows or hides by clicking anywhere on its header
// row. The open state belongs to the caller: a click reports the new state through
// expandedChanged, and the caller's value comes back in through setExpanded.
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int animationMilliseconds = 200;

    CollapsibleSection(const QString& title, bool expanded, QWidget* content, QWidget* parent = nullptr);

    QString title() const;
    bool isExpanded() const { return expanded_; }
    // Shows the state without animation and without reporting it.
    void setExpanded(bool expanded);
    SectionHeaderButton* header() const { return header_; }
    QWidget* content() const { return content_; }
    // Whether the content takes space on screen (it still does while closing).
    bool isContentShown() const;
    bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

signals:
    void expandedChanged(bool expanded);
    void animationFinished();

private:
    void toggle();
    void applyProgress(qreal progress);
    void settle();

    SectionHeaderButton* header_;
    QWidget* clip_;
    QWidget* content_;
    bool expanded_;
    QVariantAnimation animation_;
};
