#pragma once

#include <QObject>

// The change signals of one folder-tree node, made when first asked for: only the folders a
// view follows carry one. Lives on the main thread.
class FileSystemItemNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void childrenChanged();
    void sampleChanged();
    void metadataTypeChanged();
    void cachedSampleCountChanged();
    void cachedValidCountChanged();
    void cachedNeedsConversionCountChanged();
};
