#pragma once

#include "model/rules/CollectionType.h"
#include "views/sheets/SheetDialogs.h"
#include "views/sheets/SheetPresentation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class LibraryManager;

// What the new-collection sheet shows and does, without widgets: the module or template, the
// folder count, the structure preview, and the create flow that follows the sheet's close.
// Main thread only.
class NewLibraryState : public QObject {
    Q_OBJECT
public:
    struct ModuleEntry {
        CollectionType type;
        QString name;
        QString iconName;
    };

    NewLibraryState(LibraryManager& libraryManager, PresentedBinding isPresented, SheetDialogs dialogs,
                    QObject* parent = nullptr);

    const CollectionType& selectedCollectionType() const { return selectedCollectionType_; }
    const QString& folderCountText() const { return folderCountText_; }

    // Built-in modules (Generic left out), then the templates in the store's order.
    QList<ModuleEntry> moduleEntries() const;
    bool showsFolderCount() const;
    int maxFolderCount() const;
    QString folderCountLabel() const;
    int folderCount() const;
    QString structureDescription() const;

    // Every character that is not numeric is dropped.
    static QString filteredCountText(const QString& text);
    // ASCII digits only; anything else, and a number too large, gives the maximum. At least 1.
    static int parseFolderCount(const QString& text, int maximum);

    // Resets the count to the new type's default.
    void selectCollectionType(const CollectionType& type);
    // The field's edits, filtered.
    void setFolderCountText(const QString& text);
    // "Cancel", Escape and the close button.
    void dismiss();
    // Closes the sheet, then asks for the location and creates the collection there.
    void create();

    // The pause between the sheet's close and the save panel.
    static constexpr int savePanelDelayMs = 100;

signals:
    void changed();

private:
    static QString defaultCountText(const CollectionType& type);
    static QCoro::Task<> createCollection(QPointer<LibraryManager> manager, SheetDialogs dialogs, QString location,
                                          CollectionType type, int folderCount);

    QPointer<LibraryManager> libraryManager_;
    PresentedBinding isPresented_;
    SheetDialogs dialogs_;
    CollectionType selectedCollectionType_ = BuiltInModule::multigrain;
    QString folderCountText_ = QStringLiteral("48");
};
