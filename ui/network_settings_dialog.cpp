#include "network_settings_dialog.h"

#include "connections.h"
#include "input_dialogs.h"
#include "outcome_texts.h"
#include "search_run.h"
#include "texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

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
    edit->setMaxLength(15);
    return edit;
}

} // namespace

TNetworkSettingsOffer NetworkSettingsOffer(const TDevice& device, const TNIC* nic) {
    TNetworkSettingsOffer offer;
    offer.Connection = device.LocalIP;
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
    if (offer.Gateway == u"0.0.0.0"_s)
        offer.Gateway.clear();
    return offer;
}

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
        connect(rbStatic, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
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
    layout->addWidget(FButtons);
    UpdateEnabled();
    FitToWidth(this, 420);
}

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
    FButtons->button(QDialogButtonBox::Ok)->setEnabled(editable);
}

void TFNetworkSettings::Lock(bool locked) {
    FBusy = locked;
    UpdateEnabled();
}

void TFNetworkSettings::ShowError(const QString& text) {
    lbOutcome->hide();
    lbError->setText(text);
    lbError->show();
    FitToWidth(this, width());
}

void TFNetworkSettings::accept() {
    if (FBusy)
        return;
    const QByteArray password = edPassword->text().toUtf8();
    if (password.size() > MaxADDPPasswordLength) {
        ShowError(PasswordTooLongText());
        return;
    }
    QList<TADDPConfigRequest> requests;
    TADDPConfigRequest request;
    request.Password = password;
    if (FMode == TMode::Settings) {
        if (rbStatic->isChecked()) {
            const TNetworkSettings settings =
                ParseNetworkSettings(edIP->text(), edMask->text(), edGateway->text());
            if (settings.Error != TNetworkSettingsError::None) {
                ShowError(NetworkSettingsErrorText(settings));
                QLineEdit* culprit = settings.Error == TNetworkSettingsError::BadMask ? edMask
                                     : settings.Error == TNetworkSettingsError::BadGateway ||
                                             settings.Error == TNetworkSettingsError::GatewayOutside
                                         ? edGateway
                                         : edIP;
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
    if (FMode == TMode::RestartOnly || cbRestart->isChecked()) {
        request.Kind = TADDPConfigRequest::TKind::Reboot;
        requests.append(request);
    }
    lbError->hide();
    lbOutcome->setText(sADDPSending.Text());
    lbOutcome->show();
    FitToWidth(this, width());
    Lock(true);
    Q_EMIT Confirmed(requests);
}

void TFNetworkSettings::ShowOutcome(TADDPOutcome outcome, bool restarted,
                                    const TSystemError& reason) {
    Lock(false);
    if (outcome == TADDPOutcome::Done) {
        FRestarted = restarted;
        if (restarted) {
            QDialog::accept();
            return;
        }
        lbError->hide();
        lbOutcome->setText(ADDPOutcomeText(outcome, restarted, FConnection, reason));
        lbOutcome->show();
        FitToWidth(this, width());
        FButtons->setStandardButtons(QDialogButtonBox::Close);
        return;
    }
    ShowError(ADDPOutcomeText(outcome, restarted, FConnection, reason));
    if (outcome == TADDPOutcome::WrongPassword) {
        edPassword->selectAll();
        edPassword->setFocus();
    }
}

TADDPExchange::TADDPExchange(TDiscoveryRun& run, QObject* parent) : QObject(parent), FRun(run) {
    connect(&FRun, &TDiscoveryRun::ADDPConfigured, this, &TADDPExchange::OnConfigured);
}

void TADDPExchange::Start(const QList<TADDPConfigRequest>& requests) {
    FRequests = requests;
    SendNext();
}

void TADDPExchange::SendNext() {
    if (FRequests.isEmpty())
        return;
    const TADDPConfigRequest request = FRequests.takeFirst();
    FLastWasRestart = request.Kind == TADDPConfigRequest::TKind::Reboot;
    FTicket = FRun.ConfigureADDP(request);
}

void TADDPExchange::OnConfigured(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason) {
    if (ticket != FTicket)
        return;
    FTicket = 0;
    if (outcome == TADDPOutcome::Done && !FRequests.isEmpty()) {
        SendNext();
        return;
    }
    FRequests.clear();
    Q_EMIT Finished(outcome, outcome == TADDPOutcome::Done && FLastWasRestart, reason);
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
    if (FSecondsLeft <= 0)
        QTimer::singleShot(0, this, &TFRestartWait::Finish);
    else
        FTimer.start();
    FitToWidth(this, 360);
}

void TFRestartWait::Tick() {
    --FSecondsLeft;
    // Another number may take another word ("sekundy", "sekund") and another line.
    lbCountdown->setText(CountText(sSearchAgainIn.Text(), std::max(FSecondsLeft, 0)));
    FitToWidth(this, width());
    if (FSecondsLeft <= 0)
        Finish();
}

void TFRestartWait::Finish() {
    if (std::exchange(FDone, true))
        return;
    FTimer.stop();
    Q_EMIT Elapsed();
    close();
}
