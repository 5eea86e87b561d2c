/*
 * Gives a test its own copy of what the window reads: ini files, the global configuration, the
 * operating modes, the program folder and the answers to dialogs. SetUp saves the process-wide
 * state and configures a run without a stimulator; TearDown closes the window and then puts that
 * state back. A test that wants a peer calls StartPeer and then Open, because the link and the
 * framing switch must be in place before the window is built. What the peer saw comes back through
 * its transcript file, which Transcript parses and the other readers filter.
 */
#pragma once

// The perimetry acquisition window on a system configuration and program ini of the test's
// own, with the program folder in the test's folder: without a stimulation computer (the board
// simulated, the window idle from its own alive reply), or against our stimulation computer
// on a pseudo-terminal in the scan or the sync framing.

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "devices/testkit/lorvex_child.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "perimetry/measure/measure_form.h"
#include "perimetry/startup/program_switches.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/wait_until.h"
#include "platform/ui/message_dialogs.h"

#include <QDialog>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace measuretest {

constexpr uint32_t kOpModes = MfOp::Base | MfOp::VEP | MfOp::DartBoard | MfOp::Pattern;

// One frame of the peer's transcript.
struct TFrame
{
    bool Incoming = false;
    uint8_t Command = 0;
    // The frame as it went over the link, header included; Payload cuts the header off.
    QByteArray Raw;
};

enum class TLink { Scan, Sync };

class MeasureFixture : public ::testing::Test
{
protected:
    // The system configuration; StimPC adds a stimulation computer on the test's link.
    QByteArray SysIni(bool StimPC) const
    {
        QByteArray text = "[MeasureHW]\r\nADU=0\r\n[Basics]\r\n";
        if (StimPC)
            text += "StimulatorPC=1\r\nDefComToStim=COM9\r\n[SerialPorts]\r\nCOM9=" + Link().toUtf8() + "\r\n";
        else
            text += "StimulatorPC=0\r\n";
        return text;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Copied before Configure overwrites the global data, so that TearDown can put back the
        // earlier values, ini pointers included.
        m_saved = GeneralData();
        m_opModes = MfOpModes();
        ResetDebugLog();
        SetLogBaseFolder(m_dir.path());
        ResetApplicationTerminated();
        m_programDir.emplace("OSTREL_PROGRAM_DIR", m_dir.path().toUtf8());
        SetMfOpModes(kOpModes);
        m_modeGen.emplace();
        m_switches.emplace(perimetry::TProgramSwitches{});
        // Message boxes are answered without a user: the text is recorded and the front entry of
        // Answers is used up. An empty queue answers mrOk.
        m_responder.emplace([this](const TMessageRequest &Request) {
            Messages << Request.Text;
            return Answers.isEmpty() ? int(mrOk) : Answers.takeFirst();
        });
        // A form without an entry in FormAnswers is rejected at once, so an unexpected dialog does
        // not hold up the run; its name still lands in Forms.
        m_runner.emplace([this](QDialog &Dialog) {
            Forms << Dialog.objectName();
            const auto answer = FormAnswers.find(Dialog.objectName());
            if (answer == FormAnswers.end()) return int(QDialog::Rejected);
            return answer.value()(Dialog);
        });
        Configure(false);
    }

    void TearDown() override
    {
        // The window goes first, while the ini objects, the scoped hooks and the configuration it
        // was built on still exist.
        Window.reset();
        m_child.reset();
        m_runner.reset();
        m_responder.reset();
        m_switches.reset();
        m_modeGen.reset();
        SetMfOpModes(m_opModes);
        // Restored before the ini objects below are destroyed, so GeneralData is not left pointing
        // at dead ones.
        GeneralData() = m_saved;
        m_progIni.reset();
        m_sysIni.reset();
        ResetApplicationTerminated();
        ResetDebugLog();
        SetLogBaseFolder(QString());
        m_programDir.reset();
    }

    // The configuration files and the configuration data, with or without a stimulator.
    void Configure(bool StimPC, const QByteArray &ProgIniText = {})
    {
        // On a second call GeneralData points at destroyed objects from here until the new
        // pointers are stored below, so nothing in between may read the configuration.
        m_progIni.reset();
        m_sysIni.reset();
        WriteFile(QStringLiteral("diroduro.ini"), SysIni(StimPC));
        WriteFile(QStringLiteral("siro_opm.ini"), ProgIniText);
        m_sysIni = std::make_unique<TExtInifile>(Path(QStringLiteral("diroduro.ini")));
        m_progIni = std::make_unique<TExtInifile>(Path(QStringLiteral("siro_opm.ini")));
        TGeneralData &data = GeneralData();
        // Borrowed pointers: the fixture keeps the ownership, and they hold until the next
        // Configure or TearDown.
        data.SysIni = m_sysIni.get();
        data.ProgIni = m_progIni.get();
        data.ChannelCount = 6;
        data.AduKind = TAduKind::Simulation;
        data.StimulatorPC = StimPC;
        data.AmplType = 0;
        data.LineFrequency = 50;
        data.LogMask = 0x100 | 0x400 | 0x8000;
    }

    QString Path(const QString &Name) const { return m_dir.filePath(Name); }
    // One path serves both ends: SysIni enters it as the port, and StartPeer hands it to the peer
    // as its pseudo-terminal.
    QString Link() const { return m_dir.filePath(QStringLiteral("ttyStim")); }
    TExtInifile &ProgIni() { return *m_progIni; }
    perimetry::TProgramSwitches &Switches() { return perimetry::ProgramSwitches(); }

    void WriteFile(const QString &Name, const QByteArray &Text)
    {
        QFile file(Path(Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Text);
    }

    // Our stimulation computer in that framing, as a perimetry stimulator (version 0x3170, the
    // dartboard) unless the extra options say otherwise.
    void StartPeer(TLink Format, const QByteArray &Script = {}, const QStringList &Extra = {})
    {
        // This rewrites both ini files, so whatever a test stored through ProgIni() before
        // StartPeer is lost; such values belong in SetProgIniText.
        Configure(true, m_progIniText);
        ASSERT_NO_FATAL_FAILURE(WriteFile(QStringLiteral("script.txt"), Script));
        QStringList arguments{QStringLiteral("--pty"), Link(), QStringLiteral("--format")};
        arguments << (Format == TLink::Scan ? QStringLiteral("scan") : QStringLiteral("sync"));
        if (Format == TLink::Sync) arguments << QStringLiteral("--multifocal");
        arguments << QStringLiteral("--test") << Path(QStringLiteral("script.txt")) << QStringLiteral("--transcript")
                  << Path(QStringLiteral("transcript.txt"));
        // The default is added only when the test brings no version of its own, so the option is
        // not passed twice.
        if (!Extra.contains(QStringLiteral("--version")))
            arguments << QStringLiteral("--version") << QStringLiteral("0x3170");
        if (!Extra.contains(QStringLiteral("--devflags")))
            arguments << QStringLiteral("--devflags") << QStringLiteral("0x0100");
        arguments << Extra;
        m_child = std::make_unique<TLorvexChild>(QStringLiteral(LORVEX_PROGRAM), arguments);
        // The window must not open before the peer is ready to answer its handshake; on a failure
        // the peer's error output goes into the test's message.
        ASSERT_TRUE(m_child->WaitReady()) << m_child->Process().readAllStandardError().toStdString();
        Switches().UseScanMsgLink = Format == TLink::Scan;
    }
    // The program ini the next StartPeer writes.
    void SetProgIniText(const QByteArray &Text) { m_progIniText = Text; }

    void Open() { Window = std::make_unique<perimetry::TfmMeasure>(); }

    QList<TFrame> Transcript() const
    {
        QList<TFrame> frames;
        QFile file(m_dir.filePath(QStringLiteral("transcript.txt")));
        // A transcript that cannot be opened reads as empty, so a caller that polls simply tries
        // again.
        if (!file.open(QIODevice::ReadOnly)) return frames;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // Counted from 0, field 1 is the direction, field 3 the command in hex, and the
            // frame's bytes start at field 5. A line ending in "a5 01 00 90" thus gives the four
            // bytes of Raw. Lines with fewer than five fields, such as the empty one after the
            // last line break, are skipped.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5) continue;
            TFrame frame;
            frame.Incoming = fields.at(1) == "in";
            frame.Command = uint8_t(fields.at(3).toUInt(nullptr, 16));
            for (qsizetype i = 5; i < fields.size(); ++i)
                if (fields.at(i).size() == 2) frame.Raw.append(char(fields.at(i).toUInt(nullptr, 16)));
            frames << frame;
        }
        return frames;
    }

    // The frames the peer received, in order.
    QList<TFrame> Incoming() const
    {
        QList<TFrame> frames;
        for (const TFrame &frame : Transcript())
            if (frame.Incoming) frames << frame;
        return frames;
    }
    QList<uint8_t> Received() const
    {
        QList<uint8_t> codes;
        for (const TFrame &frame : Incoming())
            codes << frame.Command;
        return codes;
    }
    bool WaitReceived(uint8_t Command, qsizetype Count)
    {
        // The count runs over the whole transcript, earlier frames included, and is a lower bound;
        // a test that needs an exact number compares Received() afterwards.
        return WaitUntil([&] { return Received().count(Command) >= Count; });
    }

    static QStringList LogTexts()
    {
        QStringList texts;
        // A log entry has an 18-character prefix with a blank at index 12 and ": " at 16 and 17;
        // the text starts at 18. Lines of another shape are dropped.
        for (const QString &line : DebugLog())
            if (line.size() >= 18 && line.at(12) == QLatin1Char(' ') && line.mid(16, 2) == QLatin1String(": "))
                texts << line.mid(18);
        return texts;
    }

    std::unique_ptr<perimetry::TfmMeasure> Window;
    QStringList Messages;
    QList<int> Answers;
    QStringList Forms;
    QMap<QString, std::function<int(QDialog &)>> FormAnswers;

private:
    // Declared ahead of the other private members, so the folder is removed after the objects that
    // use files in it.
    QTemporaryDir m_dir;
    TGeneralData m_saved;
    uint32_t m_opModes = 0;
    QByteArray m_progIniText;
    std::optional<TEnvGuard> m_programDir;
    std::unique_ptr<TExtInifile> m_sysIni;
    std::unique_ptr<TExtInifile> m_progIni;
    std::optional<TScopedModeGen> m_modeGen;
    std::optional<perimetry::TScopedProgramSwitches> m_switches;
    std::optional<TScopedMessageResponder> m_responder;
    std::optional<TScopedModalRunner> m_runner;
    std::unique_ptr<TLorvexChild> m_child;
};

inline const char *LinkName(const ::testing::TestParamInfo<TLink> &Info)
{
    return Info.param == TLink::Scan ? "Scan" : "Sync";
}

// The alive request as the peer sees it in each framing.
inline uint8_t AliveRequest(TLink Format)
{
    return Format == TLink::Scan ? 0x90 : 0xF0;
}

// The data of a frame the peer received, after its header.
inline QByteArray Payload(TLink Format, const TFrame &Frame)
{
    // The header takes 4 bytes in the scan framing and 8 in the sync framing. A frame without
    // data, such as the scan request a5010090, gives an empty array.
    return Frame.Raw.mid(Format == TLink::Scan ? 4 : 8);
}

} // namespace measuretest
