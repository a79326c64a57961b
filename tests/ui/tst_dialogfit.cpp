// Every dialog and message box of the window fits its texts, in English and in
// Polish, with Qt's own buttons in the same language: no label cut short or
// cut off by the window's edge, no button narrower than its text. CTest runs
// it at 96 dpi and again at 144 (QT_SCALE_FACTOR=1.5).
#include "about_window.h"
#include "catalogue.h"
#include "input_dialogs.h"
#include "network_settings_dialog.h"
#include "outcome_texts.h"
#include "qt_texts.h"
#include "search_run.h"
#include "shell_open.h"
#include "texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds each dialog and message box in the state to be checked, shows it over a common owner and
// measures its labels and buttons. The data function pairs every TWindow value with both
// languages, and the test loads the texts first, because Make reads them while it constructs a
// window. Clipped then returns one line for each widget that does not fit, and an empty list
// passes. The text module and the owner live for the whole run, while each window lives for one
// row.
enum class TWindow {
    Addresses,
    AddressesRefused,
    Note,
    NetworkSettings,
    NetworkSettingsRefused,
    NetworkSettingsNotSent,
    NetworkSettingsSending,
    NetworkSettingsStopped,
    RestartQuestion,
    RestartCountdown,
    About,
    NotConfigurable,
    NoteNeedsMAC,
    PageNotOpened,
    ReportNotOpened,
    SettingsNotOpened,
    ReportNotSaved,
    ModuleNotFoundAgain,
    SearchProblems,
    OpenReportQuestion,
    NoAdminRights,
    SaveReport,
    ReferenceNotReport,
};

// As the tree names a module in an address conflict with a long model name.
const QString LongModule = u"10.77.9.20 (Digi Connect ME 9210 with a long model name) …4D:02"_s;
// Goes into three boxes: the report that did not open, the one not saved, and the reference that
// is not a report.
const QString LongPath =
    u"/home/technician/Documents/Reports of the site visits/2026/trovix-2026-12-01-0930.html"_s;

// Returns the box unshown, so that the test can show and measure it without a blocking exec().
QMessageBox* Box(QMessageBox::Icon icon, const QString& text, QWidget* owner,
                 QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
    auto* box = new QMessageBox(icon, u"QEL Trovix"_s, text, buttons, owner);
    // Keeps Qt from guessing at rich text, so inserted paths and system messages are measured as
    // written.
    box->setTextFormat(Qt::PlainText);
    return box;
}

// The window in the state it is checked in, its texts in the current language.
QDialog* Make(TWindow which, QWidget* owner) {
    // One offer serves both modes of TFNetworkSettings, the full settings and the restart alone.
    TNetworkSettingsOffer offer;
    offer.Mask = u"255.255.255.0"_s;
    offer.Gateway = u"10.77.9.254"_s;
    offer.Placeholder = u"10.77.9.0/24"_s;
    offer.Connection = u"10.77.9.1"_s;
    // The dialog of a module's settings, with the address typed (empty: none).
    const auto settings = [&](const QString& typed = QString()) {
        auto* dialog = new TFNetworkSettings(owner, TFNetworkSettings::TMode::Settings, LongModule,
                                             offer, "dbps");
        if (!typed.isEmpty()) {
            dialog->findChild<QLineEdit*>(u"edIP"_s)->setText(typed);
            dialog->accept();
        }
        return dialog;
    };
    switch (which) {
    case TWindow::Addresses:
        return new TFAddresses(owner, QString());
    case TWindow::AddressesRefused: {
        // The last octet, 300, is over the 255 that an IPv4 octet can hold.
        auto* dialog = new TFAddresses(owner, u"10.77.9.0/16, 10.77.10.300"_s);
        dialog->accept();
        return dialog;
    }
    case TWindow::Note:
        return new TFNote(owner, LongModule, QString());
    case TWindow::NetworkSettings:
        return settings();
    case TWindow::NetworkSettingsRefused:
        return settings(u"10.77.9.1234"_s);
    case TWindow::NetworkSettingsNotSent: {
        auto* dialog = settings();
        // The outcome is handed to the dialog directly, with no address typed and no accept()
        // before it.
        dialog->ShowOutcome(
            TADDPOutcome::NotSent, false,
            {TSystemFault::AddressNotAvailable, u"Cannot assign requested address"_s});
        return dialog;
    }
    case TWindow::NetworkSettingsSending:
        // Cancel reads Stop while the request is out.
        return settings(u"10.77.9.50"_s);
    case TWindow::NetworkSettingsStopped: {
        auto* dialog = settings();
        dialog->ShowStopped(TADDPConfigRequest::TKind::Reboot, true);
        return dialog;
    }
    case TWindow::RestartQuestion:
        return new TFNetworkSettings(owner, TFNetworkSettings::TMode::RestartOnly, LongModule,
                                     offer, "dbps");
    case TWindow::RestartCountdown:
        return new TFRestartWait(owner, sADDPDoneRestarting.Text(), 15);
    case TWindow::About:
        return new TFAbout(owner, sTagline.Text(), u"QEL Trovix"_s, u"2.09"_s,
                           sAllRightsReserved.Text(), QString());
    case TWindow::NotConfigurable:
        return Box(QMessageBox::Information, sNotConfigurable.Text(), owner);
    case TWindow::NoteNeedsMAC:
        return Box(QMessageBox::Information, sNoteNeedsMAC.Text(), owner);
    case TWindow::PageNotOpened:
        return Box(QMessageBox::Warning,
                   sPageNotOpened.Text().arg(u"http://10.77.9.40/login.htm"_s), owner);
    case TWindow::ReportNotOpened:
        return Box(QMessageBox::Warning, sReportNotOpened.Text().arg(LongPath), owner);
    case TWindow::SettingsNotOpened:
        return Box(QMessageBox::Warning,
                   sSettingsNotOpened.Text().arg(NetworkConnectionsPanelCommands()), owner);
    case TWindow::ReportNotSaved:
        // Both values go in through one arg() call, so a % followed by a digit in the path would
        // not be taken for the place of the second.
        return Box(QMessageBox::Warning,
                   sReportNotSaved.Text().arg(
                       LongPath,
                       SystemErrorText({TSystemFault::PermissionDenied, u"Permission denied"_s})),
                   owner);
    case TWindow::ModuleNotFoundAgain:
        return Box(QMessageBox::Information,
                   sModuleNotFoundAgain.Text().arg(u"00:40:9D:4D:02:11"_s), owner);
    case TWindow::SearchProblems: {
        TSearchProblem sent;
        sent.Address = u"192.168.100.101"_s;
        sent.Reason = {TSystemFault::NetworkUnreachable, u"Network is unreachable"_s};
        TSearchProblem late;
        late.Kind = TSearchProblem::TKind::TimeRanOut;
        late.Count = 22;
        // Three problems share one box, a line each. In the first, 30718 fills the lowest-numbered
        // place and the address the next one.
        return Box(QMessageBox::Warning,
                   QStringList{sPortUnusable.Text().arg(30718).arg(u"192.168.100.101"_s),
                               SearchProblemText(sent), SearchProblemText(late)}
                       .join(u'\n'),
                   owner);
    }
    case TWindow::OpenReportQuestion:
        return Box(QMessageBox::Question, sOpenReport.Text(), owner,
                   QMessageBox::Yes | QMessageBox::No);
    case TWindow::NoAdminRights:
        return Box(QMessageBox::Warning, sNoAdminRights.Text(), owner);
    case TWindow::SaveReport: {
        // Qt's own, as the window opens it where the system's would speak
        // another language.
        auto* dialog = new QFileDialog(
            owner, sSaveReport.Text().remove(u'…'), QDir::tempPath(),
            QStringList{sReportFilterHTML.Text(), sReportFilterCSV.Text(), sReportFilterJSON.Text()}
                .join(u";;"_s));
        // Clipped finds only Qt widgets, and a native dialog would have none of its own controls
        // among them. The option has to be set before the dialog is shown.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // Save mode gives the accepting button its Save text, one of the English texts looked for
        // in the Polish rows.
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->selectFile(u"trovix-2026-12-01-0930.html"_s);
        return dialog;
    }
    case TWindow::ReferenceNotReport: {
        TSiteRecordRead read;
        read.Error = TSiteRecordError::NotReport;
        read.Path = LongPath;
        read.Where = u"$.connections[12].modules[104].controllerStatus"_s;
        return Box(QMessageBox::Warning, SiteRecordErrorText(read), owner);
    }
    }
    // Every TWindow value returns above. A new one needs its own case, since fits() uses the
    // result without a null check.
    return nullptr;
}

// What does not fit in a window, one line each.
QStringList Clipped(const QWidget* window) {
    QStringList clipped;
    // The search is recursive, so labels and buttons inside nested containers are measured too.
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Asks whether the widget would show together with the window, so parts the dialog has
        // hidden in this state are not measured.
        if (!widget->isVisibleTo(window))
            continue;
        QString text;
        bool fits = true;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            text = label->text();
            // A wrapped label can be narrower than its size hint, so it is judged by the height
            // its text takes at the present width: 48 pixels needed in a label 32 high is a cut. A
            // label without wrapping must reach its hint both ways.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                 : label->sizeHint().height();
            fits = label->height() >= needed &&
                   (label->wordWrap() || label->width() >= label->sizeHint().width());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
            fits = button->width() >= button->sizeHint().width();
        }
        // Widgets other than labels and buttons leave the text empty and drop out here, as do
        // labels and buttons that carry no text.
        if (text.isEmpty())
            continue;
        // A nested widget's position is relative to its parent, so it is mapped to the window
        // before the two rectangles are compared. In a window 400 wide, a label at x 380 and 30
        // wide ends at 410 and is reported.
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (!fits)
            clipped.append(
                u"cut: %1 (%2x%3)"_s.arg(text).arg(widget->width()).arg(widget->height()));
        else if (!window->rect().contains(inWindow))
            clipped.append(u"outside the window: "_s + text);
    }
    return clipped;
}

} // namespace

// Lets the test table carry TWindow values in its column. The macro has to stand at global scope,
// hence after the unnamed namespace.
Q_DECLARE_METATYPE(TWindow)

class TestDialogFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fits_data();
    void fits();

private:
    std::unique_ptr<TDM> FDM;
    // Parent of every window under test, so it must outlive them.
    std::unique_ptr<QWidget> FOwner;
};

void TestDialogFit::initTestCase() {
    // Comes before the TDM is made, so that standard paths looked up from then on are the test
    // ones and not the user's.
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    // DM is a plain pointer to what FDM owns.
    DM = FDM.get();
    FOwner = std::make_unique<QWidget>();
    FOwner->resize(800, 600);
    FOwner->show();
    QVERIFY(QTest::qWaitForWindowExposed(FOwner.get()));
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s).toDouble();
    // Proves that the scale asked for took effect: with QT_SCALE_FACTOR=1.5 the ratio must be 1.5,
    // and without the variable 1. Otherwise the run would measure at another scale than it claims.
    QCOMPARE(FOwner->devicePixelRatio(), scale);
}

// Takes things down in reverse: the owner goes while the TDM still exists, and DM is cleared
// before its object is deleted, so it never dangles.
void TestDialogFit::cleanupTestCase() {
    UseQtTexts(LangEnglish);
    FOwner.reset();
    DM = nullptr;
    FDM.reset();
}

void TestDialogFit::fits_data() {
    QTest::addColumn<TWindow>("which");
    QTest::addColumn<bool>("polish");
    // A new TWindow value is tested only once it is listed here as well as in Make.
    const std::pair<const char*, TWindow> windows[] = {
        {"addresses", TWindow::Addresses},
        {"addresses refused", TWindow::AddressesRefused},
        {"note", TWindow::Note},
        {"network settings", TWindow::NetworkSettings},
        {"network settings refused", TWindow::NetworkSettingsRefused},
        {"network settings not sent", TWindow::NetworkSettingsNotSent},
        {"network settings sending", TWindow::NetworkSettingsSending},
        {"network settings stopped", TWindow::NetworkSettingsStopped},
        {"restart question", TWindow::RestartQuestion},
        {"restart countdown", TWindow::RestartCountdown},
        {"about", TWindow::About},
        {"not configurable", TWindow::NotConfigurable},
        {"note needs a MAC", TWindow::NoteNeedsMAC},
        {"page not opened", TWindow::PageNotOpened},
        {"report not opened", TWindow::ReportNotOpened},
        {"settings not opened", TWindow::SettingsNotOpened},
        {"report not saved", TWindow::ReportNotSaved},
        {"module not found again", TWindow::ModuleNotFoundAgain},
        {"search problems", TWindow::SearchProblems},
        {"open the report?", TWindow::OpenReportQuestion},
        {"no administrator rights", TWindow::NoAdminRights},
        {"save report", TWindow::SaveReport},
        {"reference not a report", TWindow::ReferenceNotReport},
    };
    // 23 windows in two languages give 46 rows, the English ones first.
    for (const bool polish : {false, true}) {
        for (const auto& [name, which] : windows)
            QTest::addRow("%s, %s", name, polish ? "Polish" : "English") << which << polish;
    }
}

void TestDialogFit::fits() {
    QFETCH(TWindow, which);
    QFETCH(bool, polish);
    const std::uint8_t language = polish ? LangPolish : LangEnglish;
    // The program's own texts and Qt's are switched separately, and both must be in place before
    // Make runs.
    FDM->LoadTexts(language);
    QVERIFY(UseQtTexts(language));
    // The switch's own news first: arriving after, it would put Qt's texts
    // back on buttons the window changed (Cancel reading Stop).
    QApplication::processEvents();
    // The window is also a child of FOwner. Deleting it here takes it off the owner's list, and it
    // happens even when a check below fails and returns early.
    std::unique_ptr<QDialog> window(Make(which, FOwner.get()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Handles the events still waiting after the window is exposed, layout requests among them, so
    // that final sizes are measured.
    QApplication::processEvents();
    const QStringList clipped = Clipped(window.get());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u"; "_s)));
    // Qt's own buttons speak the language too.
    if (polish) {
        // Runs for Polish alone, since in the English rows these texts are the right ones.
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            const QString text = button->text();
            // The whole text is compared, mnemonic included, which is why both &Save and Save are
            // listed. A button reading OK passes.
            QVERIFY2(
                !QStringList({u"Cancel"_s, u"&Yes"_s, u"&No"_s, u"Close"_s, u"&Save"_s, u"Save"_s})
                     .contains(text),
                qPrintable(text));
        }
    }
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDialogFit)
#include "tst_dialogfit.moc"
