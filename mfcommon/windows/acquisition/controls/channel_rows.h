#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

namespace mfcore {
class TAmplCtrl;
}

namespace mfwindows {

// The controls of one row of the Channels page of both acquisition windows.
struct TChannelRow
{
    QLineEdit *Name = nullptr;
    QComboBox *Range = nullptr;
    QComboBox *LowCut = nullptr;
    QComboBox *HighCut = nullptr;
    QCheckBox *Active = nullptr;
    QLabel *Number = nullptr;
};

// What a row offers and how it explains itself.
struct TChannelRowLook
{
    QStringList Ranges;
    QStringList LowCuts;
    QStringList HighCuts;
    int NameLength = 10;
    // Pervane repeats every hint in its status line and drops its lists down whole.
    bool StatusTips = false;
};

// The look with the amplifier's ranges and cut-off frequencies.
[[nodiscard]] TChannelRowLook AmplifierRowLook(const mfcore::TAmplCtrl &Amplifier, int NameLength, bool StatusTips);
// The column captions on the row above the first channel.
void AddChannelColumnCaptions(QWidget *Page);
// The row of Channel on Page, placed in its columns, each control named after its column and
// the channel ("edChanName1") and tagged with both; the active box in Colour.
[[nodiscard]] TChannelRow MakeChannelRow(QWidget *Page, int Channel, const QString &Name, const TChannelRowLook &Look,
                                         const QColor &Colour);
// Names Control after its column and channel and tags it with both.
void TagChannelControl(QWidget *Control, const char *Name, int Channel, int Column);
// The channel a control of a row was made for; 0 for any other.
[[nodiscard]] int ChannelRowOf(const QObject *Control);

} // namespace mfwindows
