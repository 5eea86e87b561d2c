#pragma once

#include "common/xml/ampl_channel_record.h"

#include <QWidget>

#include <array>

class QComboBox;
class TAmplCtrl;

// The amplifier settings of one channel record (range, high pass, low pass) as the entries of
// the amplifier in use: the frame converts between the amplifier's table entries and the
// values kept in the record. Without an amplifier it does nothing.
class TfrmAmplChanSetup : public QWidget
{
    Q_OBJECT

public:
    using TChannelTable = std::array<TAmplChannel, 8>;

    explicit TfrmAmplChanSetup(QWidget *Parent = nullptr);

    void SetAmplifier(TAmplCtrl *Amplifier);
    TAmplCtrl *Amplifier() const { return m_amplifier; }
    // Channel is 1-based; a channel outside the table changes nothing.
    void ShowChannel(const TChannelTable &Table, int Channel);
    void ReadChannel(TChannelTable &Table, int Channel) const;

    QComboBox *cbRange;
    QComboBox *cbHPass;
    QComboBox *cbLPass;

private:
    TAmplCtrl *m_amplifier = nullptr;
};
