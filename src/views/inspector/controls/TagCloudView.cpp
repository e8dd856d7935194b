/*
 * Shows tags as chips in a FlowLayout and rebuilds them all when the list changes. A chip's remove
 * callback only passes its tag to the owner's action; the chip stays until setTags is given a list
 * without it.
 */
#include "views/inspector/controls/TagCloudView.h"

#include "views/inspector/controls/CapsuleChip.h"
#include "views/inspector/controls/FlowLayout.h"

TagCloudView::TagCloudView(const QList<QString>& tags, RemoveAction onRemove, QWidget* parent)
    : QWidget(parent), onRemove_(std::move(onRemove))
{
    flow_ = new FlowLayout(4, this);
    setTags(tags);
}

void TagCloudView::setTags(const QList<QString>& tags)
{
    // An equal list keeps its chips, unless their number no longer matches the tags.
    if (tags == tags_ && flow_->count() == tags.size())
        return;
    tags_ = tags;
    clearFlow(flow_);
    for (const QString& tag : tags_) {
        TagCloudView::RemoveAction onRemove = onRemove_;
        std::function<void()> remove;
        // The callback holds its own copies of action and tag, so it does not depend on tags_,
        // which a later setTags replaces. Without an action it stays empty.
        if (onRemove)
            remove = [onRemove, tag] { onRemove(tag); };
        flow_->addWidget(new TagChip(tag, std::move(remove), this));
    }
}

QList<TagChip*> TagCloudView::chips() const
{
    QList<TagChip*> out;
    for (int i = 0; i < flow_->count(); ++i)
        out.append(qobject_cast<TagChip*>(flow_->itemAt(i)->widget()));
    return out;
}
