/*
 * Draws the browser's state: a list or a placeholder filling the view, a header on top and a
 * floating player at the bottom, all placed by hand in relayout. Each follow method reads the
 * current state from the model when a signal arrives and brings the widgets in line with it, so it
 * carries no history of its own. The player and the two dialogs are created only when first
 * needed. Answers given in the delete dialog go back to the model's alerts, whose change then
 * closes the dialog.
 */
#include "views/browser/SampleBrowserView.h"

#include "audio/player/AudioPlayer.h"
#include "views/browser/ContentPlaceholderView.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/alerts/NewFolderAlert.h"
#include "views/browser/header/BrowserHeader.h"
#include "views/browser/tree/BrowserListView.h"

#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

// The model comes first because the child widgets take references to it. The three children must
// exist before the two follow calls at the end, which set the starting state and run relayout on
// them.
SampleBrowserView::SampleBrowserView(BrowserArguments arguments, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<SampleBrowserState>(std::move(arguments)))
{
    setObjectName(QStringLiteral("browser"));
    setAutoFillBackground(true);
    list_ = new BrowserListView(*model_, this);
    placeholder_ = new ContentPlaceholderView(this);
    header_ = new BrowserHeader(*model_, this);

    SampleBrowserState* model = model_.get();
    connect(model, &SampleBrowserState::contentChanged, this, &SampleBrowserView::followContent);
    connect(&model->rowList(), &BrowserRowList::rowsChanged, this, &SampleBrowserView::followContent);
    connect(&model->alerts(), &BrowserAlerts::deleteAlertChanged, this, &SampleBrowserView::followDeleteAlert);
    connect(&model->alerts(), &BrowserAlerts::newFolderAlertChanged, this, &SampleBrowserView::followNewFolderAlert);
    model->arguments().shownSample.onChange(this, [this] { followPlayer(); });
    followPlayer();
    followContent();
}

SampleBrowserView::~SampleBrowserView()
{
    // The children hold the model by reference: they go first.
    delete deleteAlert_.data();
    delete newFolderAlert_.data();
    // Members, and with them the model, are destroyed before the QWidget base class deletes its
    // children, so the children are deleted here by hand. Only direct children are listed, because
    // each one deletes its own descendants and would otherwise leave dangling entries in the list.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
}

QMessageBox* SampleBrowserView::deleteAlert() const
{
    return deleteAlert_.data();
}

NewFolderAlert* SampleBrowserView::newFolderAlert() const
{
    return newFolderAlert_.data();
}

void SampleBrowserView::setAnimated(bool animated)
{
    // Remembered as well as passed on, because the player may not exist yet; followPlayer applies
    // it to a new one.
    animated_ = animated;
    if (player_)
        player_->setAnimated(animated);
}

// The view has no QLayout, so a child's wish for a new size arrives here as a LayoutRequest event
// and has to be answered by hand.
bool SampleBrowserView::event(QEvent* event)
{
    // The header (banner opened or closed) or the player (expanded, resized) asks for another
    // height.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void SampleBrowserView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Children are already visible when this runs, so relayout also places a player that was set up
// before the view was shown. Focus then goes to whichever of list and placeholder is showing.
void SampleBrowserView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    relayout();
    (list_->isVisible() ? static_cast<QWidget*>(list_) : placeholder_)->setFocus(Qt::OtherFocusReason);
}

void SampleBrowserView::relayout()
{
    const int width = this->width();
    const int headerHeight = header_->hasHeightForWidth() ? header_->heightForWidth(width)
                                                          : header_->sizeHint().height();
    header_->setGeometry(0, 0, width, headerHeight);
    // The list covers the whole view, including the area under the header, so the header has to
    // stay above it.
    header_->raise();

    const int top = model_->insets().contentTopInset();
    const int bottom = model_->insets().playerInsetHeight();
    // The list gets the full area and receives the covered strips as insets, while the placeholder
    // is fitted between them. In a view 100 high with insets of 80 and 50, the placeholder's
    // height stops at 0 instead of going to -30.
    list_->setGeometry(rect());
    list_->setInsets(top, bottom);
    placeholder_->setGeometry(0, top, width, std::max(0, height() - top - bottom));

    if (player_ && player_->isVisible()) {
        const int margin = BrowserInsets::playerMargin;
        const int panelHeight = std::min(player_->sizeHint().height(), std::max(0, height() - margin));
        // With a margin of 16 and a shadow of 10, the widget starts at x = 6 and ends 6 above the
        // bottom edge, which leaves the visible body 16 from both.
        const int shadow = player_->shadowMargin();
        // The panel's own margin holds its shadow: the body keeps 16 points from the edges.
        player_->setGeometry(margin - shadow, height() - margin - panelHeight + shadow,
                             width - 2 * (margin - shadow), panelHeight);
        player_->raise();
    }
}

void SampleBrowserView::followContent()
{
    using Content = SampleBrowserState::Content;
    const Content content = model_->content();
    const bool showsList = content == Content::tree || content == Content::flatList;
    switch (content) {
    case Content::scanning: placeholder_->showScanning(model_->scanningProgress()); break;
    case Content::loading: placeholder_->showLoading(); break;
    case Content::empty: placeholder_->showEmpty(model_->emptyDescription()); break;
    case Content::flatList:
    case Content::tree: break;
    }
    // The placeholder keeps the list's focus while it stands in for it, and gives it back
    // unless the user has put the focus elsewhere meanwhile (the search field being typed in).
    if (showsList) {
        // The incoming widget is shown before it takes the focus, and the outgoing one is hidden
        // last. Hiding a focused widget first would let Qt pass the focus to some other widget.
        // The other branch keeps the same order.
        list_->setVisible(true);
        if (placeholder_->hasFocus())
            list_->setFocus(Qt::OtherFocusReason);
        placeholder_->setVisible(false);
    } else {
        placeholder_->setVisible(true);
        if (list_->hasFocus())
            placeholder_->setFocus(Qt::OtherFocusReason);
        list_->setVisible(false);
    }
    relayout();
}

void SampleBrowserView::followPlayer()
{
    const SamplePtr shown = model_->arguments().shownSample.value();
    // Without a sample the player is only hidden; the same widget is reused for the next one.
    if (!shown) {
        if (player_)
            player_->hide();
        relayout();
        return;
    }
    // Looked up among all libraries, since the sample in the player need not belong to the one
    // being browsed.
    const SampleLibraryPtr library = SampleLibrary::of(*shown, model_->arguments().libraries.value());
    if (!player_) {
        SampleBrowserState* model = model_.get();
        BrowserInsets* insets = &model->insets();
        // The factory may be empty; the view then works without a player.
        const MakeFloatingPlayer& makePlayer = model->arguments().makePlayer;
        if (!makePlayer) {
            relayout();
            return;
        }
        player_ = makePlayer(shown, library,
                             {insets->isPlayerExpandedProperty(), insets->isResizingPlayerProperty(),
                              [insets] { insets->playerResizeStarted(); }, [insets] { insets->reloadStoredPlayerHeight(); }},
                             this);
        player_->setAnimated(animated_);
    } else {
        player_->setSample(shown, library);
    }
    // Shown before relayout, which skips a player that is not visible.
    player_->show();
    relayout();
}

void SampleBrowserView::followDeleteAlert()
{
    if (!model_->alerts().isDeleteAlertPresented()) {
        if (QMessageBox* open = deleteAlert_.data()) {
            // Forgotten before close(), which can emit finished and lead back into this method;
            // the nested call then finds no dialog to close. deleteLater is used because this may
            // be running inside one of the dialog's own signals.
            deleteAlert_.clear();
            open->close();
            open->deleteLater();
        }
        return;
    }
    // A further change signal while the dialog is open does not stack a second one.
    if (deleteAlert_)
        return;
    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("deleteAlert"));
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(model_->alerts().deleteAlertTitle());
    alert->setText(model_->alerts().deleteAlertTitle());
    alert->setInformativeText(model_->alerts().deleteAlertMessage().value_or(QString()));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    // Return and Escape both lead to Cancel, so deleting takes a deliberate choice of the other
    // button.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->setWindowModality(Qt::WindowModal);
    // At the width its message gave it, the window manager cut the title short in the title
    // bar, which holds the icon and the window's buttons beside it, and draws it in bold.
    QFont titleFont = alert->font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout())) {
        // A title 180 pixels wide in an 18 pixel high font asks for 180 + 10 * 18 = 360 pixels.
        // The spacer has no height and spans every column of a new last row, so it only widens the
        // dialog.
        const int titleBarWidth = title.horizontalAdvance(alert->windowTitle()) + 10 * title.height();
        grid->addItem(new QSpacerItem(titleBarWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    deleteAlert_ = alert;
    BrowserAlerts* alerts = &model_->alerts();
    // finished arrives however the dialog ends, so everything except a click on Delete counts as
    // cancelling.
    connect(alert, &QMessageBox::finished, alerts, [alerts, alert, remove] {
        if (alert->clickedButton() == remove)
            alerts->confirmDelete();
        else
            alerts->cancelDelete();
    });
    // open() returns at once; the answer comes later through the connection above, which therefore
    // has to be made first.
    alert->open();
}

void SampleBrowserView::followNewFolderAlert()
{
    if (!model_->alerts().isNewFolderSheetPresented()) {
        if (NewFolderAlert* open = newFolderAlert_.data()) {
            // Cleared before closing for the same reason as with the delete dialog.
            newFolderAlert_.clear();
            open->close();
            open->deleteLater();
        }
        return;
    }
    if (newFolderAlert_)
        return;
    // No finished handler is connected here, because this dialog is given the alerts object
    // itself.
    auto* alert = new NewFolderAlert(model_->alerts(), this);
    alert->setWindowModality(Qt::WindowModal);
    newFolderAlert_ = alert;
    alert->open();
}
