/*
 * Leads each reach from request to removal and shows the held addresses in a row of widgets.
 * FItems is the shared state: Reach adds an entry, the handlers look it up by its TReach pointer,
 * and Forget or ReleaseAll takes it out. An entry without a Row is still being set up; OnReached
 * gives it one, and OnEnded reads that to tell a lost address from a reach that never got one. A
 * handler whose entry is gone returns without acting, except that a failure is still reported.
 */
#include "reach_panel.h"

#include "outcome_texts.h"
#include "texts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

using namespace Qt::StringLiterals;

TReachPanel::TReachPanel(QWidget* parent)
    : QWidget(parent), FLayout(new QHBoxLayout(this)), FLabel(new QLabel(this)) {
    setObjectName(u"reachPanel"_s);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLabel->setTextFormat(Qt::PlainText);
    FLayout->addWidget(FLabel);
    setVisible(false);
}

// Each reach's destructor ends its helper's input, and the helper removes the
// address: closing the window releases them all.
TReachPanel::~TReachPanel() {
    // The window around it is going: nothing of it is to be told.
    blockSignals(true);
    ReleaseAll();
}

void TReachPanel::Reach(const TReachTarget& target, const QString& moduleName) {
    if (Holds(target.LocalIP, target.Module))
        return;
    auto* reach = new TReach(target, this);
    // Listed and connected before Start, so a signal sent from within Start would already find its
    // entry.
    FItems.append({reach, moduleName, nullptr, nullptr});
    connect(reach, &TReach::Proposed, this, [this, reach] { OnProposed(reach); });
    connect(reach, &TReach::Reached, this, [this, reach] { OnReached(reach); });
    connect(reach, &TReach::Failed, this,
            [this, reach](TReachFailure failure, const TSystemError& reason) {
                OnFailed(reach, failure, reason);
            });
    connect(reach, &TReach::Ended, this, [this, reach] { OnEnded(reach); });
    UpdateLabel();
    reach->Start();
}

// Local address and module must both match: the same module address reached from another local
// address counts as a separate reach.
bool TReachPanel::Holds(const QString& localIP, const QString& module) const {
    for (const TItem& item : FItems) {
        if (item.Reach->Target().LocalIP == localIP && item.Reach->Target().Module == module)
            return true;
    }
    return false;
}

void TReachPanel::ReleaseAll() {
    // The list is emptied before the deletions, so a handler called during one finds no entry, and
    // Holds already answers false.
    const QList<TItem> items = std::exchange(FItems, {});
    for (const TItem& item : items)
        delete item.Reach;
    UpdateLabel();
}

void TReachPanel::ApplyLanguage() {
    for (const TItem& item : std::as_const(FItems)) {
        if (item.Text)
            item.Text->setText(sTemporaryAddressItem.Text().arg(item.Reach->Address(),
                                                                item.Reach->Target().Module));
        // TItem keeps no pointer to the button, so it is found by type among the row's children.
        if (item.Row)
            for (auto* button : item.Row->findChildren<QToolButton*>())
                button->setText(sRelease.Text());
    }
    UpdateLabel();
}

qsizetype TReachPanel::IndexOf(const TReach* reach) const {
    for (qsizetype i = 0; i < FItems.size(); ++i)
        if (FItems[i].Reach == reach)
            return i;
    return -1;
}

void TReachPanel::OnProposed(TReach* reach) {
    const qsizetype index = IndexOf(reach);
    if (index < 0)
        return;
    const TReachTarget& target = reach->Target();
    // Asked without holding the window: the search and the tree go on meanwhile.
    auto* box = new QMessageBox(
        QMessageBox::Question, sReachConsentTitle.Text().arg(FItems[index].ModuleName),
        sReachConsent.Text().arg(reach->Address(), target.ConnectionName, FItems[index].ModuleName),
        QMessageBox::Ok | QMessageBox::Cancel, window());
    box->setObjectName(u"reachConsentBox"_s);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::Ok);
    // With reach as the context, the connection goes when the reach is destroyed, and a late
    // answer calls nothing. Any result but Ok, closing the box included, releases the reach.
    connect(box, &QMessageBox::finished, reach, [reach](int result) {
        if (result == QMessageBox::Ok) {
            reach->Add();
            return;
        }
        reach->Release();
    });
    box->open();
}

void TReachPanel::OnReached(TReach* reach) {
    const qsizetype index = IndexOf(reach);
    if (index < 0)
        return;
    TItem& item = FItems[index];
    item.Row = new QWidget(this);
    auto* layout = new QHBoxLayout(item.Row);
    layout->setContentsMargins(0, 0, 0, 0);
    item.Text = new QLabel(item.Row);
    item.Text->setTextFormat(Qt::PlainText);
    auto* release = new QToolButton(item.Row);
    release->setObjectName(u"releaseButton"_s);
    release->setAutoRaise(true);
    connect(release, &QToolButton::clicked, reach, [this, reach] {
        // Marked before Release, so that OnEnded takes the end as asked for and shows no warning.
        // The index is looked up at the click, since earlier removals may have shifted it.
        if (const qsizetype at = IndexOf(reach); at >= 0)
            FItems[at].Releasing = true;
        reach->Release();
    });
    layout->addWidget(item.Text);
    layout->addWidget(release);
    FLayout->addWidget(item.Row);
    // Fills in the new row's texts along with the others and refreshes the label.
    ApplyLanguage();
    Q_EMIT Reached(reach->Target(), reach->Address());
}

void TReachPanel::OnFailed(TReach* reach, TReachFailure failure, const TSystemError& reason) {
    const TReachTarget target = reach->Target();
    Forget(reach);
    ShowMessage(ReachFailureText(failure, target, reason), u"reachFailedBox"_s);
}

void TReachPanel::OnEnded(TReach* reach) {
    const qsizetype index = IndexOf(reach);
    if (index < 0)
        return;
    const TReachTarget target = reach->Target();
    const QString address = reach->Address();
    // Read before Forget, which removes the entry and deletes its row.
    const bool wasHeld = FItems[index].Row != nullptr;
    const bool asked = FItems[index].Releasing;
    Forget(reach);
    // Ended before the address was in place, as after a declined consent: Reached was never
    // emitted, so neither is Released.
    if (!wasHeld)
        return;
    Q_EMIT Released(target);
    if (!asked)
        ShowMessage(sTemporaryAddressGone.Text().arg(address), u"addressGoneBox"_s);
}

void TReachPanel::Forget(TReach* reach) {
    const qsizetype index = IndexOf(reach);
    if (index < 0)
        return;
    const TItem item = FItems.takeAt(index);
    delete item.Row;
    // Deferred because Forget runs inside a signal of this same reach, which must outlive the
    // handler.
    item.Reach->deleteLater();
    UpdateLabel();
}

void TReachPanel::ShowMessage(const QString& text, const QString& objectName) {
    auto* box = new QMessageBox(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                                text, QMessageBox::Ok, window());
    box->setObjectName(objectName);
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// The "choosing" text shows only while no address is held, and names the last pending module: with
// A and B both pending it names B; once A has its row, the general text replaces it.
void TReachPanel::UpdateLabel() {
    bool held = false;
    bool choosing = false;
    QString choosingFor;
    for (const TItem& item : std::as_const(FItems)) {
        held = held || item.Row;
        if (!item.Row) {
            choosing = true;
            choosingFor = item.Reach->Target().Module;
        }
    }
    FLabel->setText(choosing && !held ? sReachChoosing.Text().arg(choosingFor)
                                      : sTemporaryAddresses.Text());
    setVisible(!FItems.isEmpty());
    // Emitted on every call, a language change included, so a listener can't take it as proof that
    // Holds changed.
    Q_EMIT HoldingChanged();
}
