#pragma once

#include "model/validation/LibraryValidation.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// Sums up a collection's folder-structure check above the browser's filter bar: a severity
// symbol, the count of errors and warnings, the check's information lines and a chevron; a
// click on the line shows every issue with its message. Created collapsed.
class LibraryValidationBanner : public QWidget {
    Q_OBJECT
public:
    enum class IssueClass { error, warning, information };
    struct Mark {
        QString symbol;
        QString color; // "red", "orange", "blue"
        bool operator==(const Mark&) const = default;
    };
    static IssueClass issueClass(const LibraryIssue& issue);
    // Of the whole check: the banner's symbol and tint.
    static Mark severity(const QList<LibraryIssue>& issues);
    // Of one issue's row in the list.
    static Mark rowMark(const LibraryIssue& issue);
    // "Structure Info", "1 error", "3 errors, 1 warning", "2 warnings".
    static QString summary(const QList<LibraryIssue>& issues);

    explicit LibraryValidationBanner(const LibraryValidation& validation, QWidget* parent = nullptr);

    const LibraryValidation& validation() const { return validation_; }
    bool isExpanded() const { return isExpanded_; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!isExpanded_); }

    QWidget* headerLine() const { return headerLine_; }
    QLabel* summaryLabel() const { return summary_; }
    // The information chips and the issue rows' messages, as shown.
    QStringList infoTexts() const;
    QStringList issueTexts() const;

signals:
    void expandedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LibraryValidation validation_;
    bool isExpanded_ = false;
    QWidget* headerLine_;
    QLabel* summary_;
    QLabel* chevron_;
    QWidget* issueList_;
    QList<QLabel*> infoChips_;
    QList<QLabel*> issueMessages_;
};
