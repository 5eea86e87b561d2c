#pragma once

// Reference values from scipy.signal for the signal tests: the script beside this header reads
// a JSON request and answers it (see its docstring). Tests skip when python3 or scipy is missing.

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

inline QString ScipyReferenceScript()
{
    return QStringLiteral(OSTREL_TESTKIT_DIR "/dsp_scipy_reference.py");
}

// The Debian interpreter first: python3-scipy is installed for it, while a python3 earlier in
// PATH may be another installation.
inline QString ScipyPython()
{
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()) return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// The answer of a reference script of the tests to a JSON request, or nothing when there is no
// interpreter or the script's module is missing (it exits with 3; reason in *skip).
inline std::optional<QJsonObject> RunPythonReference(const QString &script, const QJsonObject &request, QString *skip)
{
    const QString python = ScipyPython();
    if (python.isEmpty()) {
        *skip = QStringLiteral("python3 not found");
        return std::nullopt;
    }
    QProcess process;
    process.start(python, {script});
    if (!process.waitForStarted(30000)) {
        *skip = QStringLiteral("python3 does not start");
        return std::nullopt;
    }
    process.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the reference script did not finish: " << script.toStdString();
        return std::nullopt;
    }
    if (process.exitCode() == 3) {
        *skip = QStringLiteral("the module of ") + script + QStringLiteral(" is not installed for ") + python;
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "reference failed: " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument answer = QJsonDocument::fromJson(process.readAllStandardOutput(), &parseError);
    if (!answer.isObject()) {
        ADD_FAILURE() << "reference answer is no JSON object: " << parseError.errorString().toStdString();
        return std::nullopt;
    }
    return answer.object();
}

// The answer, or nothing when there is no interpreter or no scipy (reason in *skip).
inline std::optional<QJsonObject> RunScipyReference(const QJsonObject &request, QString *skip)
{
    return RunPythonReference(ScipyReferenceScript(), request, skip);
}

inline QJsonArray ToJsonArray(const std::vector<double> &values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

inline std::vector<double> FromJsonArray(const QJsonValue &value)
{
    std::vector<double> values;
    for (const QJsonValue &v : value.toArray())
        values.push_back(v.toDouble());
    return values;
}
