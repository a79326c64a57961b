#pragma once

#include "reach.h"

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// The temporary addresses the window holds to reach modules outside their
// subnets (net/reach.h), as an item of the status bar: each address with the
// module it reaches and a "Release" button; hidden while there are none. It
// also leads a reach from the command to its end: the system's
// authorisation, the consent that says exactly what will change, the
// address put in place, and what could not be done said in a box.
//
// Contract: GUI thread only; nothing in it waits for the helper but its
// destruction (the window's end), which releases every address it holds.
class TReachPanel : public QWidget {
    Q_OBJECT
public:
    explicit TReachPanel(QWidget* parent = nullptr);
    ~TReachPanel() override;

    // Starts reaching the module named moduleName; ignored while it is held
    // or being reached already.
    void Reach(const TReachTarget& target, const QString& moduleName);
    // Whether the module is held or being reached.
    bool Holds(const QString& localIP, const QString& module) const;
    // Removes every address (the window closes).
    void ReleaseAll();
    // The texts in the current language.
    void ApplyLanguage();

Q_SIGNALS:
    // The address is in place: ask the module again from it.
    void Reached(const TReachTarget& target, const QString& address);
    // It is gone (released, or the helper ended).
    void Released(const TReachTarget& target);
    // A module began or stopped being held or reached (Holds changed).
    void HoldingChanged();

private:
    struct TItem {
        TReach* Reach = nullptr;
        QString ModuleName;
        QWidget* Row = nullptr; // its line in the panel, once the address is in place
        QLabel* Text = nullptr;
        bool Releasing = false; // the user released it
    };
    void OnProposed(TReach* reach);
    void OnReached(TReach* reach);
    void OnFailed(TReach* reach, TReachFailure failure, const TSystemError& reason);
    void OnEnded(TReach* reach);
    void Forget(TReach* reach);
    void ShowMessage(const QString& text, const QString& objectName);
    void UpdateLabel();
    qsizetype IndexOf(const TReach* reach) const;

    QHBoxLayout* FLayout;
    QLabel* FLabel;
    QList<TItem> FItems;
};
