/*
 * Holds the settings of tags and captions and finds the tag nearest to a point. Most setters
 * compare first and call BackgroundChanged just for a real change, since tags and captions are
 * drawn with the background. Tag numbers start at 1 and are range-checked; caption numbers start
 * at 0, and a wrong one is ignored or answered with a default.
 */
#include "common/plot/graph2d.h"

#include "common/plot/graph2d_errors.h"

#include <cmath>

namespace {
void CheckTag(int Tag)
{
    CheckGraphRange("TagIndex", Tag, 1, Graph2DMaxTags);
}
} // namespace

// Tag fonts are made on demand, as many tags may never need one. An existing font is kept, so
// pointers handed out by GetTagFont stay good. The caller has checked Tag.
void TGraph2D::CreateTagFont(int Tag)
{
    std::unique_ptr<TGraph2DFont> &font = m_tagFonts[size_t(Tag - 1)];
    if (font) return;
    font = std::make_unique<TGraph2DFont>();
    // Editing the font redraws the plot without a further call. The graph owns the font, which is
    // why the callback can hold its pointer.
    font->OnChange = [this] { BackgroundChanged(); };
}

void TGraph2D::SetTagKind(int Tag, int Kind)
{
    CheckTag(Tag);
    // The kind is narrowed to eight bits before it is compared and stored.
    const auto kind = uint8_t(Kind);
    if (TagAt(Tag).Kind == kind) return;
    TagAt(Tag).Kind = kind;
    // Switching a tag off keeps its font for the next time it is used.
    if (kind != 0) CreateTagFont(Tag);
    BackgroundChanged();
}

int TGraph2D::GetTagKind(int Tag) const
{
    CheckTag(Tag);
    return TagAt(Tag).Kind;
}

void TGraph2D::SetTagText(int Tag, const QString &Text)
{
    CheckTag(Tag);
    if (TagAt(Tag).Text == Text) return;
    TagAt(Tag).Text = Text;
    BackgroundChanged();
}

QString TGraph2D::GetTagText(int Tag) const
{
    CheckTag(Tag);
    return TagAt(Tag).Text;
}

// The index is stored without a check against the sample count; the painter skips the tag while it
// is out of range.
void TGraph2D::SetTagIndex(int Tag, int Index)
{
    CheckTag(Tag);
    TGraph2DTag &tag = TagAt(Tag);
    if (tag.Index == Index) return;
    tag.Index = Index;
    // A horizontal line does not use the index.
    if (tag.Kind != 3) BackgroundChanged();
}

int TGraph2D::GetTagIndex(int Tag) const
{
    CheckTag(Tag);
    return TagAt(Tag).Index;
}

void TGraph2D::SetTagValue(int Tag, float Value)
{
    CheckTag(Tag);
    TGraph2DTag &tag = TagAt(Tag);
    if (tag.Value == Value) return;
    tag.Value = Value;
    // A vertical line does not use the value.
    if (tag.Kind != 1) BackgroundChanged();
}

float TGraph2D::GetTagValue(int Tag) const
{
    CheckTag(Tag);
    return TagAt(Tag).Value;
}

void TGraph2D::SetTagPlot(int Tag, int Chan)
{
    CheckGraphRange("TagPlot", Tag, 1, Graph2DMaxTags);
    // Channel 0 detaches the tag from the curves, and its own value then gives the height.
    CheckGraphRange("Chan", Chan, 0, Graph2DMaxChannels);
    if (TagAt(Tag).Plot == Chan) return;
    TagAt(Tag).Plot = Chan;
    BackgroundChanged();
}

int TGraph2D::GetTagPlot(int Tag) const
{
    CheckTag(Tag);
    return TagAt(Tag).Plot;
}

void TGraph2D::SetTagColor(int Tag, TColor Color)
{
    CheckTag(Tag);
    if (TagAt(Tag).Color == Color) return;
    TagAt(Tag).Color = Color;
    BackgroundChanged();
}

TColor TGraph2D::GetTagColor(int Tag) const
{
    CheckTag(Tag);
    return TagAt(Tag).Color;
}

void TGraph2D::SetTagPenStyle(int Tag, Qt::PenStyle Style)
{
    CheckTag(Tag);
    if (TagAt(Tag).PenStyle == Style) return;
    TagAt(Tag).PenStyle = Style;
    BackgroundChanged();
}

Qt::PenStyle TGraph2D::GetTagPenStyle(int Tag) const
{
    CheckTag(Tag);
    return TagAt(Tag).PenStyle;
}

void TGraph2D::SetTagStep(int Tag, float Step)
{
    CheckTag(Tag);
    TagAt(Tag).Step = Step;
    BackgroundChanged();
}

float TGraph2D::GetTagStep(int Tag) const
{
    CheckTag(Tag);
    return TagAt(Tag).Step;
}

// Creates the font if needed, so the result is not null. The graph stays the owner.
TGraph2DFont *TGraph2D::GetTagFont(int Tag)
{
    CheckTag(Tag);
    CreateTagFont(Tag);
    return m_tagFonts[size_t(Tag - 1)].get();
}

// Tags go back to their defaults, except that the step survives. The fonts live in a separate
// array and are kept too.
void TGraph2D::ClearTags()
{
    for (TGraph2DTag &tag : m_tags) {
        const float step = tag.Step;
        tag = TGraph2DTag();
        tag.Step = step;
    }
    BackgroundChanged();
}

// Returns the number of the tag closest to the point in client pixels, or 0 when none is near
// enough. Only kinds in the set Kinds take part.
int TGraph2D::FindNearestTag(int X, int Y, TTagKinds Kinds) const
{
    // The starting value is also the catch radius: 12 pixels, or 16 when kind 10 is asked for.
    // From (100, 100), a tag at (103, 104) is 5 away and is found; one exactly at the radius is
    // not.
    double best = (Kinds & TagKinds({10})) ? 16.0 : 12.0;
    int found = 0;
    const TGraph2DMapping map = ClientMapping();
    for (int t = 1; t <= Graph2DMaxTags; ++t) {
        const TGraph2DTag &tag = TagAt(t);
        // The set has 32 bits, so larger kinds are sorted out before the shift, which would be
        // undefined for them.
        if (tag.Kind == 0 || tag.Kind > 31 || !(Kinds & (TTagKinds(1) << tag.Kind))) continue;
        const int x = map.IndexToX(tag.Index);
        int y;
        if (tag.Kind == 1) {
            y = Y; // vertical lines: only the horizontal distance counts
        } else if (tag.Plot > 0 && tag.Index >= 1 && tag.Index <= m_sampleCount) {
            const TGraph2DChannel &ch = Channel(tag.Plot);
            // A disabled channel has no sample to read: y = 0, as the painter has it.
            y = ch.Enabled() ? map.ValueToY(double(ch.Buffer[size_t(tag.Index - 1)]) * ch.Scale + ch.Offset) : 0;
        } else {
            // Also used for a tag with a channel whose index lies outside the samples.
            y = map.ValueToY(tag.Value);
        }
        const double d = std::hypot(double(x - X), double(y - Y));
        // At equal distance the lower number stays, which is also the tag painted on top.
        if (d < best) {
            best = d;
            found = t;
        }
    }
    return found;
}

void TGraph2D::SetCaption(int Index, const QString &Text, TColor Color, int Size)
{
    if (Index < 0 || Index >= Graph2DCaptionCount) return;
    TGraph2DCaption &caption = m_captions[size_t(Index)];
    // The Recording page sets its captions at every sweep: one that stays is not drawn again.
    if (caption.Text == Text && caption.Color == Color && caption.Size == Size) return;
    caption = {Text, Color, Size};
    BackgroundChanged();
}

void TGraph2D::ClearCaption(int Index)
{
    // Colour and size stay for the next text, and an already empty caption causes no redraw.
    if (Index < 0 || Index >= Graph2DCaptionCount || m_captions[size_t(Index)].Text.isEmpty()) return;
    m_captions[size_t(Index)].Text.clear();
    BackgroundChanged();
}

void TGraph2D::SetCaptionColor(int Index, TColor Color)
{
    if (Index < 0 || Index >= Graph2DCaptionCount) return;
    if (m_captions[size_t(Index)].Color == Color) return;
    m_captions[size_t(Index)].Color = Color;
    BackgroundChanged();
}

QString TGraph2D::GetCaption(int Index) const
{
    if (Index < 0 || Index >= Graph2DCaptionCount) return QString();
    return m_captions[size_t(Index)].Text;
}

TColor TGraph2D::GetCaptionColor(int Index) const
{
    if (Index < 0 || Index >= Graph2DCaptionCount) return clWhite;
    return m_captions[size_t(Index)].Color;
}
