#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// The library sidebar's sections and the divider above its bottom list: which sections are
// collapsed, the stored height of the "Samples" list and whether the user dragged it.
// Main thread only.
class SidebarLayoutState : public QObject {
    Q_OBJECT
public:
    static inline const QString samplesSectionKey = QStringLiteral("samples");
    static constexpr double minSectionHeight = 80;

    using QObject::QObject;

    // Read from the user defaults on every call, written on every change.
    bool masterSectionCollapsed() const;
    void setMasterSectionCollapsed(bool collapsed);
    double sampleLibraryHeight() const;
    void setSampleLibraryHeight(double height);
    bool dividerUserAdjusted() const;
    void setDividerUserAdjusted(bool adjusted);
    // Held in memory; loaded when the sidebar comes on screen, stored at every change.
    const QSet<QString>& collapsedSections() const { return collapsedSections_; }
    void setSectionCollapsed(const QString& sectionKey, bool collapsed);
    // A missing or undecodable stored value leaves the set as it is.
    void loadCollapsedSections();
    void toggleSection(const QString& sectionKey);

    // A drag of the divider handle; the translation is measured in the handle's own (moving)
    // coordinates, so it is added to the stored height at every change.
    void dividerDragChanged(double translation);
    void dividerDragEnded();

signals:
    // A section was collapsed or opened: the rows are to be rebuilt.
    void sectionsChanged();
    void heightRulesChanged();

private:
    void storeCollapsedSections();

    QSet<QString> collapsedSections_;
};
