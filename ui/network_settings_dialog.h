#pragma once

#include "addp_configure.h"
#include "network_settings.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TDiscoveryRun;
struct TDevice;
struct TNIC;

// What the dialog offers at first: the module's own settings from its reply,
// or, for a module outside its connection's subnet, that connection's mask and
// gateway (the address is the technician's to choose; Placeholder hints at it).
struct TNetworkSettingsOffer {
    QString IP;
    QString Mask;
    QString Gateway;
    QString Placeholder;
    QString Connection; // the connection's address the requests leave from
};

TNetworkSettingsOffer NetworkSettingsOffer(const TDevice& device, const TNIC* nic);

// A Digi module the window can configure over ADDP: found through one of the
// PC's connections (the requests leave from it), with a hardware address.
bool ADDPConfigurable(const TDevice& device);

// The network settings of one Digi module (or, in RestartOnly mode, its
// restart alone): DHCP or a static address, the password (masked, never kept)
// and "Restart the module afterwards". OK is taken only for input the module
// can be sent; otherwise the dialog says why and stays open. Once taken, the
// dialog emits Confirmed and waits, its inputs locked, for ShowOutcome: a
// failure is shown in it and the user may try again; success closes it
// (Accepted) when the module restarts, else shows it.
//
// Contract: GUI thread only. Every text in it is plain.
class TFNetworkSettings : public QDialog {
    Q_OBJECT
public:
    enum class TMode { Settings, RestartOnly };

    TFNetworkSettings(QWidget* owner, TMode mode, const QString& module,
                      const TNetworkSettingsOffer& offer, const QByteArray& defaultPassword);

    // After Accepted: the module was told to restart.
    bool Restarted() const { return FRestarted; }

    void accept() override;
    // The outcome of the requests Confirmed asked for (restarted: the last
    // was a restart and it was done; reason: what the system said, for NotSent).
    void ShowOutcome(TADDPOutcome outcome, bool restarted, const TSystemError& reason);

Q_SIGNALS:
    // The requests to send, in order, for the module of this dialog (MAC and
    // connection are the sender's to fill in).
    void Confirmed(const QList<TADDPConfigRequest>& requests);

private:
    void Lock(bool locked);
    void UpdateEnabled();
    void ShowError(const QString& text);

    TMode FMode;
    QString FConnection;
    bool FBusy = false;
    bool FRestarted = false;
    QRadioButton* rbDHCP = nullptr;
    QRadioButton* rbStatic = nullptr;
    QLineEdit* edIP = nullptr;
    QLineEdit* edMask = nullptr;
    QLineEdit* edGateway = nullptr;
    QLineEdit* edPassword;
    QCheckBox* cbRestart = nullptr;
    QLabel* lbError;
    QLabel* lbOutcome;
    QDialogButtonBox* FButtons;
};

// Sends a module's requests one after the other through the search run,
// stopping at the first that is not done.
//
// Contract: GUI thread only; the run outlives it.
class TADDPExchange : public QObject {
    Q_OBJECT
public:
    explicit TADDPExchange(TDiscoveryRun& run, QObject* parent = nullptr);

    void Start(const QList<TADDPConfigRequest>& requests);

Q_SIGNALS:
    void Finished(TADDPOutcome outcome, bool restarted, const TSystemError& reason);

private:
    void SendNext();
    void OnConfigured(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason);

    TDiscoveryRun& FRun;
    QList<TADDPConfigRequest> FRequests;
    quint64 FTicket = 0;
    bool FLastWasRestart = false;
};

// The wait for a restarted module: the outcome and a countdown to the next
// search, which "Search now" cuts short. Not modal: the window stays usable.
//
// Contract: GUI thread only.
class TFRestartWait : public QDialog {
    Q_OBJECT
public:
    TFRestartWait(QWidget* owner, const QString& outcome, int seconds);

Q_SIGNALS:
    // The countdown ended or was skipped; the dialog closes.
    void Elapsed();

private:
    void Tick();
    void Finish();

    QLabel* lbCountdown;
    QTimer FTimer;
    int FSecondsLeft;
    bool FDone = false;
};
