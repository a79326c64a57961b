// Trovix 2. Until the main window lands this start shows the results of one
// search, as the command-line scanner prints them, in a read-only text view.

#include "uDM.h"
#include "uScanReport.h"
#include "uTDiscoveryRun.h"

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trovix"));
    QApplication::setOrganizationName(QStringLiteral("QEL Technology"));
    QApplication::setApplicationDisplayName(QStringLiteral("QEL Trovix"));

    TDM dm;
    DM = &dm;
    dm.Config.LanguageID = ChooseFirstLanguage(dm.Config.LanguageID, SystemLanguageID());
    dm.LoadTexts(dm.Config.LanguageID);

    QMainWindow window;
    auto* view = new QPlainTextEdit(&window);
    view->setReadOnly(true);
    window.setCentralWidget(view);
    window.resize(734, 535);

    int status = 0;
    {
        TDiscoveryRun run;
        QObject::connect(&run, &TDiscoveryRun::BusyChanged, view, [view](bool busy) {
            if (busy)
                view->setPlainText(sFindDevices.Text() + QStringLiteral("..."));
        });
        QObject::connect(&run, &TDiscoveryRun::DevicesChanged, view, [view, &run] {
            view->setPlainText(ScanReportText(run.NICs(), run.Devices()));
        });
        window.show();
        QTimer::singleShot(0, &run, [&run] { run.acFindExecute(); });
        status = app.exec();
    }
    DM = nullptr;
    return status;
}
