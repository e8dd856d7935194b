#pragma once

#include "views/browser/SampleBrowserState.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// What the browser shows in place of its list: the scan's progress, the loading of a filter,
// or "No Samples" with the reason.
class ContentPlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit ContentPlaceholderView(QWidget* parent = nullptr);

    void showScanning(const SampleBrowserState::ScanningProgress& progress);
    void showLoading();
    void showEmpty(const QString& description);

    QLabel* iconLabel() const { return icon_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    QLabel* detailLabel() const { return detail_; }
    QProgressBar* progressBar() const { return progress_; }

private:
    QLabel* icon_;
    QLabel* title_;
    QProgressBar* progress_;
    QLabel* description_;
    QLabel* detail_;
};
