#pragma once

#include "mfcommon/core/hardware/ampl_chan_rec.h"

#include <QString>
#include <QStringList>

#include <memory>

class TAdc;

namespace mfcore {

class TMfAmplTables;

// The amplifier modules of the multifocal programs: per-channel range, corners and input mode,
// the tables of selectable values with their register codes and per-module calibration, and
// the 64-bit image of every two-channel module shifted out through the A/D board's digital
// port. The values and codes are those of the tunable amplifier board; the gain of a range is
// 5 V over it, whatever A/D range the configuration names. Channels are 1..8.
class TAmplCtrl
{
public:
    TAmplCtrl();
    ~TAmplCtrl();
    TAmplCtrl(const TAmplCtrl &) = delete;
    TAmplCtrl &operator=(const TAmplCtrl &) = delete;

    // Kind 1 modules (the configuration's amplifier type 1) take other input switch codes.
    void SetModuleKind(bool Kind);
    // The tables from TableFile, or the built-in ones written to it when it is missing (to the
    // same name in the program's per-user folder when TableFile's folder cannot be written,
    // see TableFile()); then the calibration "amplcorr<m>.ini" of every module from Folder. Images go through Board.
    void Init(const QString &Folder, const QString &TableFile, int ChannelCount, TAdc *Board);

    // 1-based index of the first entry not below Value; the last when all lie below.
    int FindRangeIndex(float Value) const;
    int HighPassIndex(float Value) const;
    int LowPassIndex(float Value) const;
    // Entry (clamped into the table) into the channel's record; nothing for a channel outside
    // 1..channel count or an empty table.
    void SetVMax(int Channel, int Entry);
    void SetFLow(int Channel, int Entry);
    void SetFHigh(int Channel, int Entry);
    // The entry's value; 0 for such a channel or table.
    float GetVMax(int Channel, int Entry) const;
    float GetHighPassValue(int Channel, int Entry) const;
    float GetFHigh(int Channel, int Entry) const;
    void SetChannelFlag(int Channel, uint8_t Value);

    void FillVMaxItems(QStringList &Items) const;
    void ListHighPassValues(QStringList &Items) const;
    void FillFHighItems(QStringList &Items) const;

    // Every module from the channel records.
    void Program();
    // Every module for the impedance measurement of Channel; Reference selects its reference
    // electrode on kind 1 modules. The board's channel factors become 1/150 first.
    void ProgramImpedance(int Channel, bool Reference);

    int ChannelCount() const;
    int ModuleCount() const;
    int RangeCount() const;
    int HighPassCount() const;
    int LowPassCount() const;
    const TAmplChanRecs &Channels() const { return m_channels; }
    // Channel 1..8.
    TAmplChanRec &Channel(int Number);
    const QString &Folder() const { return m_folder; }
    const QString &TableFile() const { return m_tableFile; }

private:
    bool ValidChannel(int Channel) const;

    std::unique_ptr<TMfAmplTables> m_tables;
    TAmplChanRecs m_channels;
    TAdc *m_board = nullptr;
    QString m_folder;
    QString m_tableFile;
};

} // namespace mfcore
