/*
 * Gets the text of a PDF by running the external pdftotext program and capturing its standard
 * output. The tool is looked up again at every call.
 */
#include "platform/testkit/pdf_text.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {
QString PdfToTextTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}
} // namespace

bool HasPdfToText()
{
    return !PdfToTextTool().isEmpty();
}

bool RunPdfToText(const QString &path, QString &text, int page, bool layout)
{
    text.clear();
    const QString tool = PdfToTextTool();
    if (tool.isEmpty()) return false;
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    // Page 3 gives "-f 3 -l 3", so just that page is read.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The dash sends the text to standard output instead of a file.
    args << path << QStringLiteral("-");
    QProcess process;
    process.start(tool, args);
    // A tool that could not start also makes waitForFinished return false.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    text = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

QString PdfText(const QString &path, int page, bool layout)
{
    if (!HasPdfToText()) return QString();
    QString text;
    return RunPdfToText(path, text, page, layout) ? text : QStringLiteral("<pdftotext failed>");
}
