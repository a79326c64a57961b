/*
 * Runs a program to its end through QProcess, blocking the caller, and collects its exit code,
 * output and elapsed time.
 */
#include "lab_run.h"

#include <QElapsedTimer>
#include <QProcess>

QByteArray TRunResult::Describe() const {
    return "exit " + QByteArray::number(ExitCode) + (Finished ? "" : " (did not finish)") + "\n" +
           Err;
}

QProcessEnvironment EnvironmentWith(const QStringList& environment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' only, so "A=b=c" sets A to "b=c"; a name already present gets the
    // new value.
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return env;
}

TRunResult RunProgram(const QString& program, const QStringList& arguments,
                      const QStringList& environment, int timeoutMs, const QByteArray& input) {
    QProcess process;
    process.setProcessEnvironment(EnvironmentWith(environment));
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.write(input);
    // Ends the child's standard input once the data is written; without this, a program reading to
    // the end would wait until the timeout.
    process.closeWriteChannel();
    TRunResult result;
    result.Finished = process.waitForFinished(timeoutMs);
    result.ElapsedMs = clock.elapsed();
    if (!result.Finished) {
        process.kill();
        // Waits for the kill to take effect; the exit status is then a crash, which gives -1
        // below.
        process.waitForFinished();
    }
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = process.readAllStandardOutput();
    result.Err = process.readAllStandardError();
    return result;
}
