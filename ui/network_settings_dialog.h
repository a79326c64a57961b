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
// and "Restart the module afterwards". It opens with the focus in its first
// field. OK is taken only for input the module can be sent; otherwise the
// dialog says why and stays open, and the reason goes as soon as its field
// changes. Once taken, the dialog emits Confirmed and waits, its inputs
// locked, for ShowOutcome: a failure is shown in it and the user may try
// again; success closes it (Accepted) when the module restarts, else shows it.
// While it waits, Cancel reads "Stop": it, Esc and closing the window emit
// StopRequested instead of closing, and ShowStopped says what the module may
// have done; the dialog then takes input again.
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
    void reject() override;
    // The password field is emptied as the dialog ends.
    void done(int result) override;
    // The outcome of the requests Confirmed asked for (restarted: the last
    // was a restart and it was done; reason: what the system said, for NotSent).
    void ShowOutcome(TADDPOutcome outcome, bool restarted, const TSystemError& reason);
    // The requests were stopped while pending was out (sent and not
    // answered); settingsDone: the settings before it were done.
    void ShowStopped(TADDPConfigRequest::TKind pending, bool settingsDone);

Q_SIGNALS:
    // The requests to send, in order, for the module of this dialog (MAC and
    // connection are the sender's to fill in).
    void Confirmed(const QList<TADDPConfigRequest>& requests);
    // The user stops the requests still out; answered by ShowStopped.
    void StopRequested();

private:
    void Lock(bool locked);
    void UpdateEnabled();
    // field: the input the text is about, whose change clears it; none for
    // an outcome, which stays until the next OK.
    void ShowError(const QString& text, QLineEdit* field = nullptr);
    void OnFieldChanged(const QLineEdit* field);
    void FocusFirstField();

    TMode FMode;
    QString FConnection;
    bool FBusy = false;
    bool FRestarted = false;
    QString FCancelText; // the Cancel button's own text, back after a stop
    const QLineEdit* FErrorField = nullptr;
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
// stopping at the first that is not done. Stop (or the exchange's end) drops
// the request that is out, in the engine too, before any repetition of it,
// and the ones not sent yet. The requests waiting here hold the password; each
// is wiped as it is sent or dropped.
//
// Contract: GUI thread only; the run outlives it.
class TADDPExchange : public QObject {
    Q_OBJECT
public:
    explicit TADDPExchange(TDiscoveryRun& run, QObject* parent = nullptr);
    ~TADDPExchange() override;

    void Start(const QList<TADDPConfigRequest>& requests);
    // Stops the requests; Stopped tells what was out. Nothing when none is.
    void Stop();

Q_SIGNALS:
    void Finished(TADDPOutcome outcome, bool restarted, const TSystemError& reason);
    // pending: the kind of the request that was out when stopped;
    // settingsDone: a settings request before it was done.
    void Stopped(TADDPConfigRequest::TKind pending, bool settingsDone);

private:
    void SendNext();
    void OnConfigured(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason);

    TDiscoveryRun& FRun;
    QList<TADDPConfigRequest> FRequests;
    quint64 FTicket = 0;
    TADDPConfigRequest::TKind FPendingKind = TADDPConfigRequest::TKind::Reboot;
    bool FSettingsDone = false;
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
