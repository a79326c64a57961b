/*
 * Lets the user change a module's network settings or restart it over ADDP, and counts down to the
 * next search. TFNetworkSettings checks the fields, locks itself and emits Confirmed with an
 * ordered list of requests. TADDPExchange sends such a list one request at a time, each after the
 * one before has succeeded, and ends with Finished or Stopped, whose arguments are those that
 * ShowOutcome and ShowStopped take. Both of these unlock the dialog again. TFRestartWait stands
 * apart and emits Elapsed once, when its time is up or the user asks to search at once.
 */
#include "network_settings_dialog.h"

#include "connections.h"
#include "input_dialogs.h"
#include "outcome_texts.h"
#include "search_run.h"
#include "secret_bytes.h"
#include "texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The first property with the id wins; without one the text is empty, which NetworkSettingsOffer
// takes as "not reported".
QString PropertyText(const TDevice& device, std::uint8_t id) {
    for (const TProperty& property : device.ModuleProperties) {
        if (property.Id == id)
            return property.Text;
    }
    return {};
}

QLineEdit* AddressEdit(const QString& name, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    // Room for the longest dotted address: four groups of three digits and three dots.
    edit->setMaxLength(15);
    return edit;
}

} // namespace

TNetworkSettingsOffer NetworkSettingsOffer(const TDevice& device, const TNIC* nic) {
    TNetworkSettingsOffer offer;
    offer.Connection = device.LocalIP;
    // IP stays empty here, so the user must type an address; the placeholder shows the subnet as a
    // hint.
    if (nic && OutsideSubnet(device, *nic)) {
        // Its own settings are what is wrong: the connection's are the way in.
        offer.Mask = nic->Mask;
        offer.Gateway = nic->Gateway;
        offer.Placeholder = SubnetText(*nic);
        return offer;
    }
    offer.IP = PropertyText(device, PropertyId::IP);
    if (offer.IP.isEmpty())
        offer.IP = device.IP;
    offer.Mask = PropertyText(device, PropertyId::Mask);
    offer.Gateway = PropertyText(device, PropertyId::Gateway);
    // An all-zero gateway means none, and the form shows that as an empty field.
    if (offer.Gateway == u"0.0.0.0"_s)
        offer.Gateway.clear();
    return offer;
}

// All four conditions must hold. The address must parse as a MAC, so a device whose MAC is absent
// or malformed is refused.
bool ADDPConfigurable(const TDevice& device) {
    return device.Kind == DiscoveryKind::Digi && !device.LocalIP.isEmpty() &&
           device.Change != DeviceChange::Lost && ParseMACAddress(DeviceMAC(device)).has_value();
}

TFNetworkSettings::TFNetworkSettings(QWidget* owner, TMode mode, const QString& module,
                                     const TNetworkSettingsOffer& offer,
                                     const QByteArray& defaultPassword)
    : QDialog(owner), FMode(mode), FConnection(offer.Connection) {
    setObjectName(u"TFNetworkSettings"_s);
    setWindowTitle(sNetworkSettingsTitle.Text().arg(module));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    if (mode == TMode::Settings) {
        rbDHCP = new QRadioButton(sUseDHCP.Text(), this);
        rbDHCP->setObjectName(u"rbDHCP"_s);
        rbStatic = new QRadioButton(sUseStaticAddress.Text(), this);
        rbStatic->setObjectName(u"rbStatic"_s);
        // Checked before toggled is connected: the slot calls UpdateEnabled, which uses edPassword
        // and FButtons, and neither exists yet.
        rbStatic->setChecked(true);
        layout->addWidget(rbDHCP);
        layout->addWidget(rbStatic);
        edIP = AddressEdit(u"edIP"_s, offer.IP, this);
        edIP->setPlaceholderText(offer.Placeholder);
        edMask = AddressEdit(u"edMask"_s, offer.Mask, this);
        edGateway = AddressEdit(u"edGateway"_s, offer.Gateway, this);
        form->addRow(sLabelIP.Text(), edIP);
        form->addRow(sLabelMask.Text(), edMask);
        form->addRow(sLabelGateway.Text(), edGateway);
        // The two radio buttons exclude each other, so listening to one covers both. An error tied
        // to no field stays, as OnFieldChanged ignores null.
        connect(rbStatic, &QRadioButton::toggled, this, [this] {
            UpdateEnabled();
            // A reason about an address goes with the address fields.
            if (FErrorField != edPassword)
                OnFieldChanged(FErrorField);
        });
    } else {
        layout->addWidget(PlainLabel(sConfirmRestart.Text().arg(module), this));
    }
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(u"edPassword"_s);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(int(MaxADDPPasswordLength));
    // Offered, never remembered: the field starts from the default each time.
    edPassword->setText(QString::fromUtf8(defaultPassword));
    form->addRow(sADDPPassword.Text(), edPassword);
    layout->addLayout(form);
    if (mode == TMode::Settings) {
        cbRestart = new QCheckBox(sRestartAfterwards.Text(), this);
        cbRestart->setObjectName(u"cbRestart"_s);
        cbRestart->setChecked(true);
        layout->addWidget(cbRestart);
    }
    lbError = ErrorLabel(this);
    lbError->setObjectName(u"lbError"_s);
    layout->addWidget(lbError);
    lbOutcome = PlainLabel(QString(), this);
    lbOutcome->setObjectName(u"lbOutcome"_s);
    lbOutcome->hide();
    layout->addWidget(lbOutcome);
    FButtons = OkCancel(this);
    // Kept because UpdateEnabled puts the Stop text on this button while a request is out and must
    // restore the original afterwards.
    FCancelText = FButtons->button(QDialogButtonBox::Cancel)->text();
    layout->addWidget(FButtons);
    // In restart mode the three address fields are not created, hence the test for null here and
    // in FocusFirstField.
    for (QLineEdit* edit : {edIP, edMask, edGateway, edPassword}) {
        if (edit)
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { OnFieldChanged(edit); });
    }
    UpdateEnabled();
    FocusFirstField();
    FitToWidth(this, 420);
}

// With DHCP chosen or in restart mode the password is the first field that can take the focus.
// While the dialog is locked none can, and nothing happens.
void TFNetworkSettings::FocusFirstField() {
    for (QLineEdit* edit : {edIP, edMask, edGateway, edPassword}) {
        if (edit && edit->isEnabled()) {
            edit->setFocus();
            // What is offered gives way to what is typed, as after Tab.
            edit->selectAll();
            return;
        }
    }
}

// An error goes away when the field it is about is edited; typing in another field leaves it up.
void TFNetworkSettings::OnFieldChanged(const QLineEdit* field) {
    if (!field || field != FErrorField)
        return;
    FErrorField = nullptr;
    lbError->hide();
}

// The one place that derives what is enabled from FBusy and the chosen mode, so call it after
// either changes. rbStatic being set stands for the settings form.
void TFNetworkSettings::UpdateEnabled() {
    const bool editable = !FBusy;
    if (rbStatic) {
        rbDHCP->setEnabled(editable);
        rbStatic->setEnabled(editable);
        for (QLineEdit* edit : {edIP, edMask, edGateway})
            edit->setEnabled(editable && rbStatic->isChecked());
        cbRestart->setEnabled(editable);
    }
    edPassword->setEnabled(editable);
    // Once a change without restart is done, Close stands alone.
    if (QPushButton* ok = FButtons->button(QDialogButtonBox::Ok))
        ok->setEnabled(editable);
    if (QPushButton* cancel = FButtons->button(QDialogButtonBox::Cancel))
        cancel->setText(FBusy ? sStop.Text() : FCancelText);
}

void TFNetworkSettings::Lock(bool locked) {
    FBusy = locked;
    UpdateEnabled();
}

// Error and outcome are not shown together. A null field ties the error to no input, so typing
// does not hide it.
void TFNetworkSettings::ShowError(const QString& text, QLineEdit* field) {
    lbOutcome->hide();
    lbError->setText(text);
    lbError->show();
    FErrorField = field;
    FitToWidth(this, width());
}

void TFNetworkSettings::accept() {
    // Stops a second confirmation while requests are still out.
    if (FBusy)
        return;
    // Our one copy of the typed password outside the field and the requests.
    QByteArray password = edPassword->text().toUtf8();
    const auto wipe = qScopeGuard([&password] { WipeBytes(password); });
    // The field's own limit counts characters, this one UTF-8 bytes: a letter such as "ą" takes
    // two, so a text the field accepts can still be too long.
    if (password.size() > MaxADDPPasswordLength) {
        ShowError(PasswordTooLongText(), edPassword);
        return;
    }
    QList<TADDPConfigRequest> requests;
    TADDPConfigRequest request;
    request.Password = TSecretBytes(password);
    if (FMode == TMode::Settings) {
        if (rbStatic->isChecked()) {
            const TNetworkSettings settings =
                ParseNetworkSettings(edIP->text(), edMask->text(), edGateway->text());
            if (settings.Error != TNetworkSettingsError::None) {
                // Errors not about the mask or the gateway are put on the IP field. A gateway
                // outside the subnet counts as the gateway's.
                QLineEdit* culprit = settings.Error == TNetworkSettingsError::BadMask ? edMask
                                     : settings.Error == TNetworkSettingsError::BadGateway ||
                                             settings.Error == TNetworkSettingsError::GatewayOutside
                                         ? edGateway
                                         : edIP;
                ShowError(NetworkSettingsErrorText(settings), culprit);
                culprit->setFocus();
                return;
            }
            request.Kind = TADDPConfigRequest::TKind::Static;
            request.IP = IPv4Bytes(settings.IP);
            request.Mask = IPv4Bytes(settings.Mask);
            request.Gateway = IPv4Bytes(settings.Gateway);
        } else {
            request.Kind = TADDPConfigRequest::TKind::DHCP;
            request.DHCPOn = true;
        }
        requests.append(request);
    }
    // A static address with the restart ticked gives Static, then Reboot; restart mode gives
    // Reboot alone. The restart comes last so that the settings are in before it. cbRestart is
    // null in restart mode, so FMode has to be tested first.
    if (FMode == TMode::RestartOnly || cbRestart->isChecked()) {
        request.Kind = TADDPConfigRequest::TKind::Reboot;
        requests.append(request);
    }
    lbError->hide();
    FErrorField = nullptr;
    lbOutcome->setText(sADDPSending.Text());
    lbOutcome->show();
    FitToWidth(this, width());
    // Locked before the signal, so that an answer given from within a slot finds the dialog busy
    // and its unlocking is not undone.
    Lock(true);
    Q_EMIT Confirmed(requests);
}

void TFNetworkSettings::reject() {
    if (FBusy) {
        // The request out is stopped, not left behind to be repeated and
        // perhaps taken with nobody told; the dialog stays to say so.
        Q_EMIT StopRequested();
        return;
    }
    QDialog::reject();
}

void TFNetworkSettings::done(int result) {
    // The field's own buffers are Qt's to free; emptied, it holds no copy.
    edPassword->setText(QString());
    QDialog::done(result);
}

// Unlocks first, since a disabled field cannot take the focus. If the settings were taken before
// the stop, the text says so on a line of its own above the stop.
void TFNetworkSettings::ShowStopped(TADDPConfigRequest::TKind pending, bool settingsDone) {
    Lock(false);
    QString text = ADDPOutcomeText(TADDPOutcome::Stopped,
                                   pending == TADDPConfigRequest::TKind::Reboot, FConnection);
    if (settingsDone)
        text = ADDPOutcomeText(TADDPOutcome::Done, false, FConnection) + u'\n' + text;
    ShowError(text);
    FocusFirstField();
}

void TFNetworkSettings::ShowOutcome(TADDPOutcome outcome, bool restarted,
                                    const TSystemError& reason) {
    Lock(false);
    if (outcome == TADDPOutcome::Done) {
        FRestarted = restarted;
        if (restarted) {
            // The base class's accept, because this class's own would check the fields and send
            // the requests again.
            QDialog::accept();
            return;
        }
        lbError->hide();
        lbOutcome->setText(ADDPOutcomeText(outcome, restarted, FConnection, reason));
        lbOutcome->show();
        FitToWidth(this, width());
        // Replaces OK and Cancel, which is why UpdateEnabled looks the buttons up each time and
        // allows for null.
        FButtons->setStandardButtons(QDialogButtonBox::Close);
        return;
    }
    ShowError(ADDPOutcomeText(outcome, restarted, FConnection, reason),
              outcome == TADDPOutcome::WrongPassword ? edPassword : nullptr);
    if (outcome == TADDPOutcome::WrongPassword) {
        // Selected, so that typing replaces the wrong password; the first change also hides the
        // error.
        edPassword->selectAll();
        edPassword->setFocus();
    }
}

TADDPExchange::TADDPExchange(TDiscoveryRun& run, QObject* parent) : QObject(parent), FRun(run) {
    connect(&FRun, &TDiscoveryRun::ADDPConfigured, this, &TADDPExchange::OnConfigured);
}

TADDPExchange::~TADDPExchange() {
    // Whatever ends the exchange ends what it sent: nothing goes on behind it.
    if (FTicket != 0)
        FRun.CancelADDP(FTicket);
}

// Expects that nothing is out: SendNext overwrites FTicket, and the answer to an earlier ticket
// would then be ignored.
void TADDPExchange::Start(const QList<TADDPConfigRequest>& requests) {
    FRequests = requests;
    FSettingsDone = false;
    SendNext();
}

void TADDPExchange::Stop() {
    if (FTicket == 0)
        return;
    // FTicket is cleared before the cancel, so an answer raised during it no longer matches and
    // Finished does not follow Stopped.
    FRun.CancelADDP(std::exchange(FTicket, 0));
    FRequests.clear();
    Q_EMIT Stopped(FPendingKind, FSettingsDone);
}

void TADDPExchange::SendNext() {
    if (FRequests.isEmpty())
        return;
    const TADDPConfigRequest request = FRequests.takeFirst();
    // Remembered because the answer brings a ticket but not the kind of request it belongs to.
    FPendingKind = request.Kind;
    FTicket = FRun.ConfigureADDP(request);
}

void TADDPExchange::OnConfigured(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason) {
    // The run's signal reaches every exchange connected to it; answers to other tickets, or to one
    // already stopped, are dropped.
    if (ticket != FTicket)
        return;
    FTicket = 0;
    if (outcome == TADDPOutcome::Done && !FRequests.isEmpty()) {
        // For Static then Reboot, Done on the first sets the flag and sends the second; Done on
        // that one finds the list empty and finishes as restarted. If Static fails, Reboot is
        // dropped and nothing is reported as restarted.
        FSettingsDone = FSettingsDone || FPendingKind != TADDPConfigRequest::TKind::Reboot;
        SendNext();
        return;
    }
    FRequests.clear();
    Q_EMIT Finished(outcome,
                    outcome == TADDPOutcome::Done &&
                        FPendingKind == TADDPConfigRequest::TKind::Reboot,
                    reason);
}

TFRestartWait::TFRestartWait(QWidget* owner, const QString& outcome, int seconds)
    : QDialog(owner), FSecondsLeft(seconds) {
    setObjectName(u"TFRestartWait"_s);
    setWindowTitle(sRestartModule.Text());
    auto* layout = new QVBoxLayout(this);
    auto* done = PlainLabel(outcome, this);
    done->setObjectName(u"lbOutcome"_s);
    layout->addWidget(done);
    lbCountdown = PlainLabel(QString(), this);
    lbCountdown->setObjectName(u"lbCountdown"_s);
    layout->addWidget(lbCountdown);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* now = buttons->addButton(sSearchNow.Text(), QDialogButtonBox::AcceptRole);
    now->setObjectName(u"btSearchNow"_s);
    connect(now, &QPushButton::clicked, this, &TFRestartWait::Finish);
    layout->addWidget(buttons);
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TFRestartWait::Tick);
    lbCountdown->setText(CountText(sSearchAgainIn.Text(), FSecondsLeft));
    // With no time to wait, Finish still runs from the event loop, so the caller can connect to
    // Elapsed after construction.
    if (FSecondsLeft <= 0)
        QTimer::singleShot(0, this, &TFRestartWait::Finish);
    else
        FTimer.start();
    FitToWidth(this, 360);
}

// From 2 seconds the label goes to 1, then 0, and the tick that reaches 0 also finishes.
void TFRestartWait::Tick() {
    --FSecondsLeft;
    // Another number may take another word ("sekundy", "sekund") and another line.
    lbCountdown->setText(CountText(sSearchAgainIn.Text(), std::max(FSecondsLeft, 0)));
    FitToWidth(this, width());
    if (FSecondsLeft <= 0)
        Finish();
}

void TFRestartWait::Finish() {
    // The button and the timer can both lead here; the flag lets Elapsed out once.
    if (std::exchange(FDone, true))
        return;
    FTimer.stop();
    Q_EMIT Elapsed();
    close();
}
