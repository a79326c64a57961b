#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program run to its end by a lab test: the scanner, lab.sh, ip.
struct TRunResult {
    bool Finished = false; // within the time it was given
    int ExitCode = -1;     // -1 when it crashed or was killed
    QByteArray Out;
    QByteArray Err;
    qint64 ElapsedMs = 0;

    QByteArray Describe() const;
};

// The process's environment plus environment ("NAME=value" each).
QProcessEnvironment EnvironmentWith(const QStringList& environment);

// Runs program with arguments and the process's environment plus environment
// ("NAME=value" each), input on its standard input, which then ends; a program
// still running after timeoutMs is killed.
TRunResult RunProgram(const QString& program, const QStringList& arguments,
                      const QStringList& environment, int timeoutMs, const QByteArray& input = {});
