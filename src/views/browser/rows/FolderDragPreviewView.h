#pragma once

#include <QString>
#include <QWidget>

// The image that follows the pointer while a folder is dragged: the folder symbol and its
// name, white on blue, in a rounded box with a soft shadow.
class FolderDragPreviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumNameLength = 15;

    explicit FolderDragPreviewView(const QString& folderName, QWidget* parent = nullptr);

    // The name whole below 16 characters (as a reader counts them), else its first 15 and "…".
    static QString displayName(const QString& folderName);
    const QString& shownName() const { return name_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
};
