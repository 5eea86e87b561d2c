/*
 * Builds the channel controls and column captions of a page. A caller takes a look from
 * AmplifierRowLook and passes it to MakeChannelRow for each channel. Each control gets a name
 * ending in the channel number, a tag that packs channel and column, and a place from
 * ChannelRowRect. ChannelRowOf later reads the channel back from that tag. The page is the Qt
 * parent and owns the controls; a TChannelRow only points to them.
 */
#include "mfcommon/windows/acquisition/controls/channel_rows.h"

#include "common/controls/named_controls.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/windows/acquisition/core/channels_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>

namespace mfwindows {

namespace {
const char *const kTag = "tag";

// Returns the control in its own type, so a new widget can be named and tagged in the expression
// that creates it.
template <typename T> T *RowControl(T *Control, const char *Name, int Channel, int Column)
{
    Control->setObjectName(QLatin1String(Name) + QString::number(Channel));
    Control->setProperty(kTag, ChannelTag(Channel, Column));
    return Control;
}

// The height comes from the size hint, so a control should have its content before it is placed.
void Place(QWidget *Control, int Channel, int Column)
{
    Control->setGeometry(ChannelRowRect(Channel, Column, Control->sizeHint().height()));
}

void Hint(QWidget *Control, const char *Text, const TChannelRowLook &Look)
{
    Control->setToolTip(TranslateText(QString::fromLatin1(Text)));
    if (Look.StatusTips) Control->setStatusTip(Control->toolTip());
}

QComboBox *ListBox(QWidget *Parent, const char *Name, int Channel, int Column, const QStringList &Items,
                   const char *Text, const TChannelRowLook &Look)
{
    auto *box = RowControl(new QComboBox(Parent), Name, Channel, Column);
    box->addItems(Items);
    // An empty list still asks for one visible line.
    if (Look.StatusTips) box->setMaxVisibleItems(std::max(int(Items.size()), 1));
    Hint(box, Text, Look);
    Place(box, Channel, Column);
    return box;
}
} // namespace

TChannelRowLook AmplifierRowLook(const mfcore::TAmplCtrl &Amplifier, int NameLength, bool StatusTips)
{
    TChannelRowLook look;
    Amplifier.FillVMaxItems(look.Ranges);
    Amplifier.ListHighPassValues(look.LowCuts);
    Amplifier.FillFHighItems(look.HighCuts);
    look.NameLength = NameLength;
    look.StatusTips = StatusTips;
    return look;
}

void AddChannelColumnCaptions(QWidget *Page)
{
    // The column constants from ccName to ccActive must stay consecutive, as each also indexes the
    // caption table.
    for (int column = ccName; column <= ccActive; ++column) {
        QLabel *caption = CaptionLabel(Page, TranslateText(QString::fromLatin1(kChannelColumnCaptions[column])));
        // Row 0 is the caption row, so channels count from 1. Only the right edge moves, giving
        // the text 10 more pixels.
        caption->setGeometry(ChannelRowRect(0, column, caption->sizeHint().height()).adjusted(0, 0, 10, 0));
    }
}

TChannelRow MakeChannelRow(QWidget *Page, int Channel, const QString &Name, const TChannelRowLook &Look,
                           const QColor &Colour)
{
    const int n = Channel;
    TChannelRow row;
    row.Name = RowControl(new QLineEdit(Name, Page), "edChanName", n, ccName);
    // Qt cuts a longer name to this length: at 10, a name of 12 characters loses its last two.
    row.Name->setMaxLength(Look.NameLength);
    Hint(row.Name, "Channel name field: edit to change!", Look);
    Place(row.Name, n, ccName);
    row.Range = ListBox(Page, "cbChanRange", n, ccRange, Look.Ranges, "Channel sensitivity selector", Look);
    row.LowCut = ListBox(Page, "cbChanLF", n, ccLowCut, Look.LowCuts, "Select low cut-off frequency!", Look);
    row.HighCut = ListBox(Page, "cbChanHF", n, ccHighCut, Look.HighCuts, "Select high cut-off frequency!", Look);
    row.Active = RowControl(new QCheckBox(QStringLiteral(" "), Page), "cbChanActive", n, ccActive);
    Hint(row.Active, "Click to activate/deactivate this channel!", Look);
    // Without the automatic fill, the window colour set below would not be painted behind the box.
    row.Active->setAutoFillBackground(true);
    row.Active->setBackgroundRole(QPalette::Window);
    QPalette palette = row.Active->palette();
    palette.setColor(QPalette::Window, Colour);
    row.Active->setPalette(palette);
    Place(row.Active, n, ccActive);
    row.Number = RowControl(new QLabel(QString::number(n), Page), "lbChanNumber", n, ccNumber);
    row.Number->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label takes the height of the name field, which must therefore be placed already;
    // centring then puts both texts on one line.
    row.Number->setGeometry(ChannelRowRect(n, ccNumber, row.Name->height()));
    return row;
}

void TagChannelControl(QWidget *Control, const char *Name, int Channel, int Column)
{
    (void)RowControl(Control, Name, Channel, Column);
}

int ChannelRowOf(const QObject *Control)
{
    // A control without the property reads as tag 0.
    return Control ? TagChannel(Control->property(kTag).toInt()) : 0;
}

} // namespace mfwindows
