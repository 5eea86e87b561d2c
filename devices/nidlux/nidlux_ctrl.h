#pragma once

#include "devices/nidlux/nidlux_settings.h"
#include "devices/usb/zq_usb_dev.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class TExtInifile;

// The command codes of the USB flash unit.
namespace NxCmd {
constexpr uint16_t ACKNL = 1, SETFG = 2, SETOO = 4, SETBG = 6, SBUTT = 10, TRGRQ = 12, OPMOD = 15, IDENT = 21,
                   GETID = 22, F_SUP = 32, RFSUP = 33, O_SUP = 34, ROSUP = 35, B_SUP = 36, RBSUP = 37;
}

// The maker's LED flash unit for infants ("USB_NXL"): three colours with numbered flash,
// on/off and background programs whose names are kept in nidlux.ini of the base folder (read
// from the unit when the file has none), programmed before each step; a press of its button
// is posted to the notify window. Owned by the recording-hardware controller. GUI thread only.
class TNidluxCtrl : public TZQUSBDev
{
public:
    // Program kinds of the name lists.
    enum { pkFlash = 0, pkOnOff = 1, pkBackground = 2 };
    static constexpr int MaxFlashPrograms = 30, MaxOnOffPrograms = 10, MaxBackgroundPrograms = 10;

    explicit TNidluxCtrl(QObject *Owner = nullptr, std::unique_ptr<TSerialTransport> Transport = {});
    ~TNidluxCtrl() override;

    void Open();
    void Close();
    [[nodiscard]] bool Program(const TNidluxSettings &Settings);
    bool Reset() { return ResetDevice(); }
    bool ResetDevice();
    void GetProgramNames(int Kind, int Colour, QStringList &List) const;
    bool SetNotifyWindow(QObject *Window);
    void ReadProgramsFromDevice();
    void ReadDeviceInfo();

    QString Serial() const { return m_serial; }
    QString HWVersion() const { return m_hwVersion; }
    QString SWVersion() const { return m_swVersion; }
    const TNidluxSettings &Settings() const { return m_settings; }
    TExtInifile *DataFile() const { return m_ini.get(); }

    QString GetCmdName(uint16_t Code) const override;
    int GetCmdDataLen(uint16_t Code) const override;

protected:
    void HandleResponse() override;

private:
    void LoadProgramsFromIni();
    void StoreName(int Kind, int NameOffset);
    int NameCount(int Kind, int Colour) const;
    // Reads one list of a colour from the unit until a reply is missing or ends it.
    void ReadList(int Kind, int Colour);

    std::unique_ptr<TExtInifile> m_ini;
    QPointer<QObject> m_window;
    TNidluxSettings m_settings;
    QString m_serial, m_hwVersion, m_swVersion;
    // Per kind and colour (1..3; 0 stays empty).
    std::array<std::array<QStringList, 4>, 3> m_names;
    bool m_nameReceived = false;
    bool m_endMark = false;
};
