/*
 * Runs the real acquisition window inside a test, with a child process as the stimulation computer
 * and its surroundings replaced or recorded. Setup saves the global state and points the program
 * at a temporary folder; teardown undoes this once the window is gone. A test starts the peer,
 * opens the window on it, drives its widgets and reads back the message texts, the calls the host
 * received and the transcript the peer writes. Whatever the window reads while it is created must
 * be set before it is opened.
 */
#pragma once

// The acquisition window against our stimulation computer on a pseudo-terminal, in the scan or
// the sync format, on a system configuration and program ini of the test's own, with the
// program folder in the test's folder.

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "devices/testkit/lorvex_child.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/acquisition/measure_form.h"
#include "mfcommon/windows/acquisition/measure_host.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/clock/clock.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/wait_until.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace measuretest {

constexpr uint32_t kOpModes = MfOp::Base | MfOp::VEP | MfOp::SOK | MfOp::Flicker | MfOp::DartBoard | MfOp::StimSLO |
                              MfOp::StimHRA | MfOp::StimLED;

// Records what the window asks of the analysis window.
class TFakeHost : public mfwindows::TMeasureHost
{
public:
    TScanData *CurrentData() override { return &Record; }
    QString PatientName() const override { return Patient; }
    bool IsMaximised() const override { return Maximised; }
    QRect Geometry() const override { return Place; }
    void EnableValidate(bool On) override { Validate.append(On); }
    void SetOrientationLabels(TCombView &, const TScanRawData &, int) override {}
    float AmplitudeRange() const override { return 1e-6f; }
    void Redisplay() override { ++Redisplays; }

    TScanData Record;
    QString Patient = QStringLiteral("Doe, Jane");
    bool Maximised = false;
    QRect Place;
    QList<bool> Validate;
    int Redisplays = 0;
};

// One frame of the transcript: its direction, command and bytes as written.
struct TTranscriptLine
{
    bool Incoming = false;
    uint8_t Command = 0;
    QByteArray Raw;
};

// Selects the peer's --format option and the window's UseScanMsgLink switch together in StartPeer,
// so that both ends use the same format.
enum class TLink { Scan, Sync };

// Helpers that use ASSERT leave only their own function on failure. A caller that must stop as
// well wraps them in ASSERT_NO_FATAL_FAILURE.
class MeasureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = GeneralData();
        m_opModes = MfOpModes();
        ResetDebugLog();
        SetLogBaseFolder(m_dir.path());
        ResetApplicationTerminated();
        m_programDir.emplace("OSTREL_PROGRAM_DIR", m_dir.path().toUtf8());
        // DefComToStim names COM9, and the SerialPorts entry maps that name to Link(), the same
        // path StartPeer hands to the child as --pty. This is how the window reaches the peer
        // instead of a real serial port.
        WriteFile(QStringLiteral("diroduro.ini"),
                  "[Basics]\r\nStimulatorPC=1\r\nDefComToStim=COM9\r\n[SerialPorts]\r\nCOM9=" + Link().toUtf8() +
                      "\r\n[MeasureHW]\r\nADU=0\r\n");
        m_sysIni = std::make_unique<TExtInifile>(Path(QStringLiteral("diroduro.ini")));
        m_progIni = std::make_unique<TExtInifile>(Path(QStringLiteral("varuvoro.ini")));
        TGeneralData &data = GeneralData();
        data.SysIni = m_sysIni.get();
        data.ProgIni = m_progIni.get();
        data.ChannelCount = 6;
        data.AduKind = TAduKind::Simulation;
        data.SLOEnabled = false;
        data.AmplType = 0;
        data.LineFrequency = 50;
        data.LogMask = 0x100 | 0x8000;
        SetMfOpModes(kOpModes);
        m_modeGen.emplace();
        m_switches.emplace(mfwindows::TMfSwitches{});
        // Answers message boxes in code. The text is recorded, WhileShown runs, and only then is
        // the answer taken, so WhileShown can still add one. With Answers holding just mrNo, the
        // first box returns mrNo and the next one mrOk.
        m_responder.emplace([this](const TMessageRequest &Request) {
            Messages << Request.Text;
            if (WhileShown) WhileShown(Request.Text);
            return Answers.isEmpty() ? int(mrOk) : Answers.takeFirst();
        });
    }

    void TearDown() override
    {
        // The window goes first, while the peer, the responder, the switches and the modes it
        // works with still exist.
        Window.reset();
        m_child.reset();
        m_responder.reset();
        m_switches.reset();
        m_modeGen.reset();
        SetMfOpModes(m_opModes);
        // Put back before the ini objects are destroyed, so that GeneralData is not left pointing
        // at deleted ones.
        GeneralData() = m_saved;
        m_progIni.reset();
        m_sysIni.reset();
        ResetApplicationTerminated();
        ResetDebugLog();
        SetLogBaseFolder(QString());
        m_programDir.reset();
    }

    QString Path(const QString &Name) const { return m_dir.filePath(Name); }
    QString Link() const { return m_dir.filePath(QStringLiteral("ttyStim")); }
    TExtInifile &ProgIni() { return *m_progIni; }
    TExtInifile &SysIni() { return *m_sysIni; }
    mfwindows::TMfSwitches &Switches() { return mfwindows::MfSwitches(); }

    void WriteFile(const QString &Name, const QByteArray &Text)
    {
        QFile file(Path(Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Text);
    }

    // Our stimulation computer in that format with the script and extra options.
    void StartPeer(TLink Format, const QByteArray &Script = {}, const QStringList &Extra = {})
    {
        // Written even when the script is empty, because --test is passed with this path in either
        // case.
        ASSERT_NO_FATAL_FAILURE(WriteFile(QStringLiteral("script.txt"), Script));
        QStringList arguments{QStringLiteral("--pty"), Link(), QStringLiteral("--format")};
        arguments << (Format == TLink::Scan ? QStringLiteral("scan") : QStringLiteral("sync"));
        if (Format == TLink::Sync) arguments << QStringLiteral("--multifocal");
        arguments << QStringLiteral("--test") << Path(QStringLiteral("script.txt")) << QStringLiteral("--transcript")
                  << Path(QStringLiteral("transcript.txt")) << Extra;
        m_child = std::make_unique<TLorvexChild>(QStringLiteral(LORVEX_PROGRAM), arguments);
        ASSERT_TRUE(m_child->WaitReady()) << m_child->Process().readAllStandardError().toStdString();
        Switches().UseScanMsgLink = Format == TLink::Scan;
    }

    // The window, greeted by the peer already started.
    void Open(mfwindows::TMeasureHost *UseHost = nullptr)
    {
        Window = std::make_unique<mfwindows::TfmMeasure>(UseHost ? UseHost : &Host);
    }

    // Starts the peer before the window, which expects it on the link at creation. If the window
    // does not find it alive, the texts of the message boxes shown so far are printed with the
    // failure.
    void StartAndOpen(TLink Format, const QByteArray &Script = {}, const QStringList &Extra = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartPeer(Format, Script, Extra));
        Open();
        ASSERT_TRUE(Window->StimAlive()) << Messages.join(QStringLiteral(" | ")).toStdString();
    }

    // Reads the whole file again on each call, so the result grows while the peer runs. A file
    // that cannot be opened gives an empty list, which lets a caller poll before the peer has
    // written anything.
    QList<TTranscriptLine> Transcript() const
    {
        QList<TTranscriptLine> lines;
        QFile file(m_dir.filePath(QStringLiteral("transcript.txt")));
        if (!file.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // Field 1 is the direction, field 3 the command in hex, and the bytes start at field
            // 5. For example "1 in 2 90 3 1B 90" gives an incoming frame with command 0x90 and the
            // two bytes 1B 90 in Raw. The empty piece after the last line end has one field and is
            // skipped.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5) continue;
            TTranscriptLine entry;
            entry.Incoming = fields.at(1) == "in";
            entry.Command = uint8_t(fields.at(3).toUInt(nullptr, 16));
            for (qsizetype i = 5; i < fields.size(); ++i)
                if (fields.at(i).size() == 2) entry.Raw.append(char(fields.at(i).toUInt(nullptr, 16)));
            lines << entry;
        }
        return lines;
    }

    // The commands the peer received, in order.
    QList<uint8_t> Received() const
    {
        QList<uint8_t> commands;
        for (const TTranscriptLine &line : Transcript())
            if (line.Incoming) commands << line.Command;
        return commands;
    }

    // Waits until the peer has received Count frames of Command.
    bool WaitReceived(uint8_t Command, qsizetype Count)
    {
        // Counts from the start of the transcript, not from this call. To wait for one more frame,
        // pass the number already received plus one.
        return WaitUntil([&] { return Received().count(Command) >= Count; });
    }

    // Cuts the prefix off log lines: 12 characters, a blank, three characters, then a colon and a
    // blank, which puts the text at index 18. Lines of another shape are dropped.
    static QStringList LogTexts()
    {
        QStringList texts;
        for (const QString &line : DebugLog())
            if (line.size() >= 18 && line.at(12) == QLatin1Char(' ') && line.mid(16, 2) == QLatin1String(": "))
                texts << line.mid(18);
        return texts;
    }

    TFakeHost Host;
    std::unique_ptr<mfwindows::TfmMeasure> Window;
    QStringList Messages;
    QList<int> Answers;
    // Runs while a box shows its text, as the window's timers do behind a modal box.
    std::function<void(const QString &)> WhileShown;

private:
    // Declared before the other private members, so it is destroyed after them and the folder is
    // removed last.
    QTemporaryDir m_dir;
    TGeneralData m_saved;
    uint32_t m_opModes = 0;
    std::optional<TEnvGuard> m_programDir;
    std::unique_ptr<TExtInifile> m_sysIni;
    std::unique_ptr<TExtInifile> m_progIni;
    std::optional<TScopedModeGen> m_modeGen;
    std::optional<mfwindows::TScopedMfSwitches> m_switches;
    std::optional<TScopedMessageResponder> m_responder;
    std::unique_ptr<TLorvexChild> m_child;
};

inline const char *LinkName(const ::testing::TestParamInfo<TLink> &Info)
{
    return Info.param == TLink::Scan ? "Scan" : "Sync";
}

// The alive request as the peer sees it in each format.
inline uint8_t AliveRequest(TLink Format)
{
    return Format == TLink::Scan ? 0x90 : 0xF0;
}

} // namespace measuretest
