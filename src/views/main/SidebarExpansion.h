#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// Which libraries and folders the sidebar shows open, remembered across runs, and the folder
// row it is to scroll to. Main thread only.
class SidebarExpansion : public QObject {
    Q_OBJECT
public:
    // Each change of the open libraries or folders is stored at once.
    explicit SidebarExpansion(QObject* parent = nullptr);

    const QSet<QString>& expandedLibraryPaths() const { return expandedLibraryPaths_; }
    void setExpandedLibraryPaths(const QSet<QString>& paths);
    const QSet<QString>& expandedFolders() const { return expandedFolders_; }
    void setExpandedFolders(const QSet<QString>& paths);
    const std::optional<QString>& scrollToFolderID() const { return scrollToFolderID_; }
    void setScrollToFolderID(const std::optional<QString>& id);

    // A missing or undecodable stored value leaves its set as it is.
    void loadExpandedState();

signals:
    void expandedLibraryPathsChanged();
    void expandedFoldersChanged();
    void scrollToFolderIDChanged();

private:
    QSet<QString> expandedLibraryPaths_;
    QSet<QString> expandedFolders_;
    std::optional<QString> scrollToFolderID_;
};
