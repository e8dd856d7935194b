#pragma once

#include "views/browser/BrowserArguments.h"
#include "views/common/SampleView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BrowserHeader;
class BrowserListView;
class ContentPlaceholderView;
class NewFolderAlert;
class QMessageBox;
class SampleBrowserState;

// The main window's detail column while a library is selected: the header (structure banner
// and filter bar) over the list of the library's folders and samples, or over the scan's
// progress, the loading state or "No Samples"; the floating player of the shown sample at the
// bottom; the delete confirmation and the new-folder alert. Built once with the window's
// arguments and kept across library switches, with its own view state. Its rules are the
// SampleBrowserState it owns; this class only lays them out.
class SampleBrowserView : public QWidget {
    Q_OBJECT
public:
    explicit SampleBrowserView(BrowserArguments arguments, QWidget* parent = nullptr);
    ~SampleBrowserView() override;

    SampleBrowserState& model() const { return *model_; }
    BrowserHeader* header() const { return header_; }
    BrowserListView* list() const { return list_; }
    ContentPlaceholderView* placeholder() const { return placeholder_; }
    // Present once a sample has been shown; hidden while none is.
    FloatingPlayerPanel* player() const { return player_; }
    QMessageBox* deleteAlert() const;
    NewFolderAlert* newFolderAlert() const;

    // Skips the player's slide and the panel's animations (renders, tests).
    void setAnimated(bool animated);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();
    void followContent();
    void followPlayer();
    void followDeleteAlert();
    void followNewFolderAlert();

    std::unique_ptr<SampleBrowserState> model_;
    BrowserHeader* header_;
    BrowserListView* list_;
    ContentPlaceholderView* placeholder_;
    FloatingPlayerPanel* player_ = nullptr;
    QPointer<QMessageBox> deleteAlert_;
    QPointer<NewFolderAlert> newFolderAlert_;
    bool animated_ = true;
};
