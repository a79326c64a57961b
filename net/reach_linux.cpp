#include "reach.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// pkexec's own exit statuses: the right was not granted (127), the user
// dismissed the authentication dialog (126).
constexpr int PkexecNotAuthorized = 127;
constexpr int PkexecDismissed = 126;
// At the end of the window: the helper removes the address within
// milliseconds of its input ending; this only bounds a helper that hangs.
constexpr int ReleaseWaitMs = 3000;

} // namespace

struct TReach::TPlatform {
    QProcess Process;
    QByteArray Output;
    int ErrorNumber = 0; // the helper's "error N"
};

QString TReach::HelperPath() {
    const QString configured = qEnvironmentVariable("TROVIX_ADDRESS_HELPER");
    return configured.isEmpty() ? QStringLiteral(TROVIX_ADDRESS_HELPER) : configured;
}

TReach::TReach(TReachTarget target, QObject* parent)
    : QObject(parent), FTarget(std::move(target)), F(std::make_unique<TPlatform>()) {
    // What the helper and pkexec say of themselves goes where ours goes, in
    // the terminal of a technician who started us from one.
    F->Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Ctrl+C in a terminal reaches the caller, whose end then ends the
    // helper's input: the helper removes the address once, when its caller is
    // done with it, not in the middle of the caller's own way out.
    F->Process.setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(&F->Process, &QProcess::readyReadStandardOutput, this, [this] {
        F->Output += F->Process.readAllStandardOutput();
        while (F->Output.contains('\n')) {
            const qsizetype end = F->Output.indexOf('\n');
            const QList<QByteArray> words = F->Output.left(end).trimmed().split(' ');
            F->Output.remove(0, end + 1);
            if (words.size() == 2 && words[0] == "proposed")
                OnProposed(QString::fromLatin1(words[1]));
            else if (words.size() == 3 && words[0] == "reached" && words[1] == FAddress.toLatin1())
                OnReached();
            else if (words.size() == 2 && words[0] == "error")
                F->ErrorNumber = words[1].toInt();
        }
    });
    connect(&F->Process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit) {
            OnFailed(TReachFailure::Broken);
            return;
        }
        switch (code) {
        case int(TReachOutcome::Released):
            OnEnded();
            return;
        case PkexecNotAuthorized:
        case PkexecDismissed:
            OnFailed(TReachFailure::NotPermitted);
            return;
        case int(TReachOutcome::NoConnection):
        case int(TReachOutcome::NotEthernet):
            OnFailed(TReachFailure::NoConnection);
            return;
        case int(TReachOutcome::NotPrivate):
            OnFailed(TReachFailure::NotPrivate);
            return;
        case int(TReachOutcome::NoFreeAddress):
            OnFailed(TReachFailure::NoFreeAddress);
            return;
        case int(TReachOutcome::SystemError):
            OnFailed(TReachFailure::SystemError, SystemError(F->ErrorNumber));
            return;
        default:
            OnFailed(TReachFailure::Broken);
            return;
        }
    });
    connect(&F->Process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            OnFailed(TReachFailure::NotPermitted);
    });
}

TReach::~TReach() {
    // Its owner is going: nothing is said of the end it brings about.
    blockSignals(true);
    if (F->Process.state() == QProcess::NotRunning)
        return;
    F->Process.write("release\n");
    F->Process.closeWriteChannel();
    F->Process.waitForFinished(ReleaseWaitMs);
}

void TReach::Start() {
    const QString helper = HelperPath();
    QString program = helper;
    QStringList arguments{u"hold"_s, FTarget.InterfaceName, FTarget.Module,
                          QString::number(FTarget.PrefixLength)};
    // Root changes addresses itself; anyone else asks polkit through pkexec,
    // which runs the helper as root once the right is granted.
    if (::geteuid() != 0) {
        program = QStandardPaths::findExecutable(u"pkexec"_s);
        arguments.prepend(helper);
    }
    if (!QFileInfo(helper).isExecutable() || program.isEmpty()) {
        const TReachFailure failure =
            program.isEmpty() ? TReachFailure::NotPermitted : TReachFailure::HelperMissing;
        QMetaObject::invokeMethod(
            this, [this, failure] { OnFailed(failure); }, Qt::QueuedConnection);
        return;
    }
    F->Process.start(program, arguments);
}

void TReach::Add() {
    if (F->Process.state() != QProcess::NotRunning && !FAddress.isEmpty())
        F->Process.write("add\n");
}

void TReach::Release() {
    if (F->Process.state() == QProcess::NotRunning) {
        QMetaObject::invokeMethod(this, &TReach::OnEnded, Qt::QueuedConnection);
        return;
    }
    F->Process.write("release\n");
    F->Process.closeWriteChannel();
}
