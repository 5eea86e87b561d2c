#include "common/testkit/page_checks.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <climits>
#include <cstdlib>

QString RunTool(const QString &Program, const QStringList &Arguments)
{
    if (QStandardPaths::findExecutable(Program).isEmpty()) return {};
    QProcess process;
    process.start(Program, Arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool Dark(const QImage &Image, int X, int Y)
{
    return Image.valid(X, Y) && qGray(Image.pixel(X, Y)) < 128;
}

bool DarkNear(const QImage &Image, int X, int Y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Dark(Image, X + dx, Y + dy)) return true;
    return false;
}

int Mismatches(const QImage &A, const QImage &B, const QRect &Ignored)
{
    const auto close = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= 64 && std::abs(qGreen(p) - qGreen(q)) <= 64 &&
               std::abs(qBlue(p) - qBlue(q)) <= 64;
    };
    int count = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) {
            if (Ignored.contains(x, y)) continue;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    found = bx >= 0 && by >= 0 && bx < B.width() && by < B.height() &&
                            close(A.pixel(x, y), B.pixel(bx, by));
                }
            count += found ? 0 : 1;
        }
    return count;
}

std::vector<TPdfWord> PdfWords(const QString &File, int Page)
{
    const QString page = QString::number(Page);
    const QString boxes =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), QStringLiteral("-f"), page,
                                              QStringLiteral("-l"), page, File, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                                        "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<TPdfWord> words;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

class TTextRecorder::TEngine : public QPaintEngine
{
public:
    // With every feature the painter hands texts over as they are, never as paths.
    TEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &State) override
    {
        if (State.state() & QPaintEngine::DirtyTransform) m_transform = State.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &Point, const QTextItem &Item) override
    {
        Texts.push_back({Item.text(), m_transform.map(Point), Item.font()});
    }
    Type type() const override { return User; }

    std::vector<TTextRecorder::TText> Texts;

private:
    QTransform m_transform;
};

TTextRecorder::TTextRecorder(int Width, int Height, int Dpi)
    : m_engine(std::make_unique<TEngine>()), m_width(Width), m_height(Height), m_dpi(Dpi)
{
}

TTextRecorder::~TTextRecorder() = default;

QPaintEngine *TTextRecorder::paintEngine() const
{
    return m_engine.get();
}

const std::vector<TTextRecorder::TText> &TTextRecorder::Texts() const
{
    return m_engine->Texts;
}

const TTextRecorder::TText *TTextRecorder::Find(const QString &Text) const
{
    for (const TText &t : m_engine->Texts)
        if (t.Text == Text) return &t;
    return nullptr;
}

QFont TTextRecorder::FontOf(const QString &Part) const
{
    for (const TText &t : m_engine->Texts)
        if (t.Text.contains(Part)) return t.Font;
    return QFont();
}

int TTextRecorder::metric(PaintDeviceMetric Metric) const
{
    switch (Metric) {
    case PdmWidth: return m_width;
    case PdmHeight: return m_height;
    case PdmWidthMM: return qRound(m_width * 25.4 / m_dpi);
    case PdmHeightMM: return qRound(m_height * 25.4 / m_dpi);
    case PdmDepth: return 32;
    case PdmNumColors: return INT_MAX;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return m_dpi;
    }
}
