#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class FlowLayout;
class TagChip;

// Tags as removable chips in a wrapping flow, in the order given.
class TagCloudView : public QWidget {
    Q_OBJECT
public:
    using RemoveAction = std::function<void(const QString& tag)>;

    TagCloudView(const QList<QString>& tags, RemoveAction onRemove, QWidget* parent = nullptr);

    const QList<QString>& tags() const { return tags_; }
    void setTags(const QList<QString>& tags);
    QList<TagChip*> chips() const;

private:
    FlowLayout* flow_;
    QList<QString> tags_;
    RemoveAction onRemove_;
};
