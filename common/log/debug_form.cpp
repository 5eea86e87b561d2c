/*
 * Shows the program's log in a window that stays on top, with buttons to clear, save, extend and
 * open it. The constructor builds the widgets, registers the window in DebugLogState and then lets
 * FormCreate restore the stored position and clear the log. The destructor runs the reverse path:
 * FormDestroy stores the position, saves the log and resets LogMask, and only then is the window
 * unregistered. SysIni and LogMask belong to GeneralData and are shared with the rest of the
 * program.
 */
#include "common/log/debug_form.h"

#include "common/dialogs/program_start.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/debug_log_state.h"
#include "common/log/sel_debug_form.h"
#include "common/translate/translate.h"
#include "platform/delphi/exceptions.h"
#include "platform/ui/message_dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

namespace {
const QString kDebWin = QStringLiteral("DebWin");

// Only the caption is translated; the object name stays the same in every language. The parent
// owns the button.
QPushButton *MakeButton(QWidget *parent, const char *name, const char *text)
{
    auto *button = new QPushButton(TranslateText(QString::fromUtf8(text)), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A failed save is shown to the operator, as any failed action of a button.
template <typename F> void ReportFailure(F &&action)
{
    // Catches only Exception and its descendants; anything else passes through to the caller.
    try {
        action();
    } catch (const Exception &e) {
        MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
    }
}
} // namespace

TfmDebug::TfmDebug(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmDebug"));
    setWindowTitle(TranslateText(QStringLiteral("Logging Trace")));
    // Smaller than the button row allows, so a kept narrow size comes back as it was.
    setMinimumSize(240, 120);
    // This size stays in force when SysIni is missing, and serves as the default for a missing
    // Width or Height key.
    resize(720, 420);

    mmDebug = new QPlainTextEdit(this);
    mmDebug->setObjectName(QStringLiteral("mmDebug"));
    QFont font(QStringLiteral("Courier"), 9);
    // The style hint lets Qt choose another fixed-width font where Courier is not installed, so
    // columns stay aligned.
    font.setStyleHint(QFont::Monospace);
    mmDebug->setFont(font);
    mmDebug->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmDebug->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmDebug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnClear = MakeButton(pnlBottom, "btnClear", "Clear");
    btnSaveDeb = MakeButton(pnlBottom, "btnSaveDeb", "Save");
    btnInclCfg = MakeButton(pnlBottom, "btnInclCfg", "Incl. Config files");
    btnEditor = MakeButton(pnlBottom, "btnEditor", "Editor...");
    btnSysInfo = MakeButton(pnlBottom, "btnSysInfo", "Incl. Sys Info");
    btnSysInfo->setVisible(false); // shown when the log opens the window
    Button1 = MakeButton(pnlBottom, "Button1", "Send to background");
    Button2 = MakeButton(pnlBottom, "Button2", "Set logging  level");

    auto *buttons = new QHBoxLayout(pnlBottom);
    for (QPushButton *button : {btnClear, btnSaveDeb, btnInclCfg, btnEditor, btnSysInfo, Button1, Button2})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mmDebug, 1);
    layout->addWidget(pnlBottom);

    connect(btnClear, &QPushButton::clicked, this, &TfmDebug::btnClearClick);
    connect(btnSaveDeb, &QPushButton::clicked, this, &TfmDebug::btnSaveDebClick);
    connect(btnInclCfg, &QPushButton::clicked, this, &TfmDebug::btnInclCfgClick);
    connect(btnSysInfo, &QPushButton::clicked, this, &TfmDebug::btnSysInfoClick);
    connect(btnEditor, &QPushButton::clicked, this, &TfmDebug::btnEditorClick);
    connect(Button1, &QPushButton::clicked, this, &TfmDebug::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfmDebug::Button2Click);
    // The window goes before the start window and the configuration, as the forms of the
    // application are freed at its end.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);

    // A window that is already registered keeps its place. FormCreate comes last because it uses
    // the buttons created above and replaces the initial size.
    TDebugLogState &state = DebugLogState();
    if (!state.Window) state.Window = this;
    FormCreate();
}

TfmDebug::~TfmDebug()
{
    // Set before FormDestroy, which saves the log while this window is still registered. The child
    // widgets also still exist at this point, since QWidget deletes them after this body.
    m_destroying = true;
    FormDestroy();
    TDebugLogState &state = DebugLogState();
    // Destroying a second window leaves the registration of the first one untouched.
    if (state.Window == this) state.Window = nullptr;
}

int TfmDebug::MemoLineCount() const
{
    // An empty text document still has one block, so without the test an empty memo would count as
    // one line.
    return mmDebug->document()->isEmpty() ? 0 : mmDebug->document()->blockCount();
}

void TfmDebug::SetMemoText(const QString &Text)
{
    mmDebug->setPlainText(Text);
}

void TfmDebug::AppendMemoLine(const QString &Line)
{
    // Starts a new paragraph by itself, so Line needs no line end; a trailing one would add a
    // blank line.
    mmDebug->appendPlainText(Line);
}

void TfmDebug::ClearMemo()
{
    mmDebug->clear();
}

void TfmDebug::ShowIfHidden()
{
    // A minimized window is not hidden in Qt's sense and stays minimized.
    if (isHidden()) show();
}

void TfmDebug::FormCreate()
{
    // Without SysIni the window keeps the position and size it already has.
    if (const TExtInifile *ini = GeneralData().SysIni) {
        const int left = ini->ReadInteger(kDebWin, QStringLiteral("Left"), x());
        const int top = ini->ReadInteger(kDebWin, QStringLiteral("Top"), y());
        // The local variable hides the method of the same name, even within its own initializer,
        // so this-> is required here and for height.
        const int width = ini->ReadInteger(kDebWin, QStringLiteral("Width"), this->width());
        const int height = ini->ReadInteger(kDebWin, QStringLiteral("Height"), this->height());
        move(left, top);
        resize(width, height);
    }
    btnClearClick();
}

void TfmDebug::FormDestroy()
{
    // A destructor must not throw: a position or log that cannot be written is lost.
    if (TExtInifile *ini = GeneralData().SysIni) {
        // The first write that raises skips the remaining ones. The log has its own try block
        // below, so it is saved even if the position could not be.
        try {
            // x and y include the window frame while width and height do not, which matches move
            // and resize in FormCreate.
            ini->WriteInteger(kDebWin, QStringLiteral("Left"), x());
            ini->WriteInteger(kDebWin, QStringLiteral("Top"), y());
            ini->WriteInteger(kDebWin, QStringLiteral("Width"), width());
            ini->WriteInteger(kDebWin, QStringLiteral("Height"), height());
        } catch (const Exception &) {
        }
    }
    try {
        SaveLogFile();
    } catch (const Exception &) {
    }
    // Reached whether or not the two saves succeeded.
    GeneralData().LogMask = 0;
}

void TfmDebug::btnClearClick()
{
    ClearLog();
    // A cleared log no longer holds the included texts, so both may be added again.
    btnInclCfg->setEnabled(true);
    btnSysInfo->setEnabled(true);
}

void TfmDebug::btnSaveDebClick()
{
    ReportFailure([] { SaveLogFile(); });
}

void TfmDebug::btnInclCfgClick()
{
    IncludeConfigFilesInLog();
    // Disabled after the text is in, so that it is added once per log until the next clear.
    btnInclCfg->setEnabled(false);
}

void TfmDebug::btnSysInfoClick()
{
    IncludeSysInfoInLog();
    btnSysInfo->setEnabled(false);
}

void TfmDebug::btnEditorClick()
{
    ReportFailure([this] {
        const QString fileName = LogBaseFolder() + QStringLiteral("/_trace.log");
        QFile file(fileName);
        QByteArray bytes = mmDebug->toPlainText().toUtf8();
        // toPlainText ends without a line end, so one is added; an empty memo gives an empty file.
        if (!bytes.isEmpty()) bytes += '\n';
        // Cleared first, so that a failure which sets no errno is reported as 0 and not with a
        // leftover value.
        errno = 0;
        // The tests run from left to right and stop at the first failure. QFile buffers its
        // output, so a full disk may show only at flush.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
            !file.flush()) {
            // Copied at once, because building the message can change errno.
            const int error = errno;
            throw Exception(QStringLiteral("Cannot write %1: %2 (error %3)")
                                .arg(fileName, QString::fromLocal8Bit(std::strerror(error)))
                                .arg(error));
        }
        // Closed before the path is handed on, so that the other program finds a complete file
        // that is no longer held open here.
        file.close();
        ShellOpenExisting(this, fileName);
    });
}

void TfmDebug::Button1Click()
{
    lower();
}

void TfmDebug::Button2Click()
{
    TGeneralData &data = GeneralData();
    const int previous = data.LogMask;
    data.LogMask = SelectLogLevel(previous);
    // An unchanged level leaves no trace in the memo or the log.
    if (data.LogMask == previous) return;
    QStringList level;
    // Runs after LogMask has its new value. It must add at least one string, since level.first()
    // needs a non-empty list.
    AppendLogLevelText(level);
    mmDebug->appendPlainText(QStringLiteral("Logging changed to new value:"));
    mmDebug->appendPlainText(level.first());
    DebugLogState().Log << level.first();
}

void OpenDebugWindow()
{
    // The pointer is not kept here: the window has no parent and is deleted when the application
    // is about to quit.
    auto *window = new TfmDebug; // registers itself and clears the log
    window->btnSysInfo->setVisible(true);
    window->show();
    window->raise();
    window->activateWindow();
}

TfmDebug *LogWindow()
{
    // The cast is unchecked and relies on Window holding nothing but a TfmDebug. The result is
    // null while no window is registered, so callers have to test it.
    return static_cast<TfmDebug *>(DebugLogState().Window);
}
