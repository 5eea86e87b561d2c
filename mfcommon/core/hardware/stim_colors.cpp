/*
 * Tests colours for grey and writes a recording's stimulus colours as an XML child. The grey test
 * on all three colours decides whether the contrast is written or replaced by -1.
 */
#include "mfcommon/core/hardware/stim_colors.h"

#include "common/xml/xml_document.h"

bool IsGreyColor(TColor Color)
{
    // 0x808080 passes and 0x808081 fails; bits above the low 24 are ignored.
    const TColor red = Color & 0xFF;
    return ((Color >> 8) & 0xFF) == red && ((Color >> 16) & 0xFF) == red;
}

bool StimColorsAreGrey(const TStimColorSet &Colors)
{
    return IsGreyColor(Colors.OnColor) && IsGreyColor(Colors.OffColor) && IsGreyColor(Colors.BKColor);
}

void WriteStimColors(TXmlElement &Node, const TStimColorSet &Colors)
{
    TXmlElement colors = Node.AddChild(QStringLiteral("Colors"));
    colors.WriteInteger(QStringLiteral("Contrast"), StimColorsAreGrey(Colors) ? Colors.Contrast : -1);
    colors.WriteInteger(QStringLiteral("OnColor"), Colors.OnColor);
    colors.WriteInteger(QStringLiteral("OffColor"), Colors.OffColor);
    colors.WriteInteger(QStringLiteral("BKColor"), Colors.BKColor);
}
