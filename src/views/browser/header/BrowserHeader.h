#pragma once

#include <QPointer>
#include <QWidget>

class FilterBar;
class LibraryValidationBanner;
class SampleBrowserState;

// The band over the top of the browser's list: the structure banner when the library's check
// lists issues, the filter bar and a divider, on the window's background. Its height goes to
// the model, which keeps the list's first row clear of it.
class BrowserHeader : public QWidget {
    Q_OBJECT
public:
    explicit BrowserHeader(SampleBrowserState& browser, QWidget* parent = nullptr);

    FilterBar* filterBar() const { return filterBar_; }
    LibraryValidationBanner* banner() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followValidation();

    SampleBrowserState& browser_;
    FilterBar* filterBar_;
    QPointer<LibraryValidationBanner> banner_;
};
