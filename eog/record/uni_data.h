#pragma once

#include "common/xml/ampl_channel_record.h"
#include "records/exam/siro_data.h"

#include <QList>
#include <QString>

#include <array>

class QIODevice;

// An examination record whose whole examination is one data block: one row of the program's
// check table with the data in its BLOB field "Data". It adds the amplifier channel set-up, the
// list of the enabled channels, and the two operations through which a descendant reads and
// writes its data block.
class TUniData : public TSIROdata
{
public:
    static constexpr int kChannels = 8;
    static constexpr const char *kDataVersion = "1.1";

    // An enabled channel's name with its channel number 1..8.
    struct TChannelItem
    {
        QString Name;
        int Channel = 0;
        bool operator==(const TChannelItem &) const = default;
    };

    explicit TUniData(QObject *AOwner = nullptr);
    ~TUniData() override;

    // One line describing the examination, written into the check row on every store.
    QString ExtractInfo;
    std::array<TAmplChannel, kChannels> Channels{};
    QList<TChannelItem> ChannelList;

    // The examination part only; the patient stays.
    void Clear() override;
    // Marks the record empty and not stored.
    void ClearExamData() override;

    // The row's step is its CheckIdx, 1 for a table without that field. Failures are caught:
    // LastError says what failed where, and a failed load leaves the record cleared.
    [[nodiscard]] bool ReadCheck(TDataSet &Checks) override;
    [[nodiscard]] bool WriteCheck(TDataSet &Checks) override;
    // The memo shows the row's ExtractInfo.
    bool ShowCheckInfo(TDataSet &Patients, TDataSet &Checks, QStringList &MemoLines) override;
    bool HasCheckInfo(TDataSet &Patients, TDataSet &Checks, QStringList &MemoLines) override;

    // The examination data from and into the BLOB stream, positioned at 0. A descendant may
    // raise; the row operations catch it. This class reads and writes nothing.
    virtual bool LoadDataStream(QIODevice &Stream, int StepIndex);
    virtual bool SaveDataStream(QIODevice &Stream, int StepIndex);

    // The program's check table "rtcm" in the database of the system configuration
    // (eog/storage): made from the prototype beside the program when the database lacks it.
    // False without a patients table, or with the failure shown in a box.
    [[nodiscard]] bool EnsureCheckTable(const QString &CheckType);

    // The channels the loops visit: the configured channel count, kept inside 1..8.
    static int ChannelCount();
    // The enabled channels among 1..ChannelCount, in channel order.
    void RebuildChannelList();
    // Bit n-1 set for every enabled channel n.
    int32_t GetChannelMask() const;

    TAmplChannel &Channel(int N) { return Channels[size_t(N - 1)]; }
    const TAmplChannel &Channel(int N) const { return Channels[size_t(N - 1)]; }
};
