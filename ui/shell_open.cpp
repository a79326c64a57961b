#include "shell_open.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>

void FailLater(QObject* context, const std::function<void()>& failed) {
    QMetaObject::invokeMethod(context, failed, Qt::QueuedConnection);
}

void RunOpener(const QList<TOpenCommand>& commands, QObject* context,
               const std::function<void()>& failed) {
    if (commands.isEmpty()) {
        FailLater(context, failed);
        return;
    }
    const QList<TOpenCommand> rest = commands.mid(1);
    // No parent: destroying a QProcess ends its program, and a browser or an
    // editor still open when the window closes must stay open. It deletes
    // itself when its program ends; one still running at exit is left to run.
    auto* process = new QProcess;
    process->setProgram(commands.first().Program);
    process->setArguments(commands.first().Arguments);
    // Nobody reads what it writes, and a full pipe would stop it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    const QPointer<QObject> watcher(context);
    const auto next = [rest, watcher, failed] {
        if (watcher)
            RunOpener(rest, watcher, failed);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, clock, next](int status, QProcess::ExitStatus exit) {
                         process->deleteLater();
                         if ((exit != QProcess::NormalExit || status != 0) &&
                             clock.elapsed() < OpenerFailureMs)
                             next();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, next](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         next();
                     });
    process->start();
}
