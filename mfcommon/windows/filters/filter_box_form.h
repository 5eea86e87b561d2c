#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TFilterBatch;
class TFilters;
class TGraph2D;

namespace mfwindows {

// What the caller hands the filter box for one channel: Count signals of the box's length,
// the filtered signals (empty: none) and the result signal (nullptr: none). The arrays stay the
// caller's and valid until its next call.
struct TFilterBoxSignals
{
    std::vector<float *> Sources;
    std::vector<float *> Filtered;
    float *Result = nullptr;
    int Count = 0;
};
using TFilterBoxProvider = std::function<void(int Channel, TFilterBoxSignals &Signals)>;

// "Filterbox": long recorded signals of one channel to scroll and zoom through, with a filter
// batch run over them and the source, the filtered signals and the single result side by side.
class TfmFilterbox : public QDialog
{
    Q_OBJECT

public:
    // FileName empty: filters.ini of the base folder.
    explicit TfmFilterbox(QWidget *Parent = nullptr, const QString &FileName = QString());
    ~TfmFilterbox() override;

    // Parameters of ShowFilterBox; SampleRate in Hz.
    void Setup(const QStringList &Channels, int Length, int UnitSamples, int DefaultUnits, int FurtherValue,
               float DefaultAmplitude, float SampleRate, const TFilterBoxProvider &Provider, const QString &UnitName);

    void cbChannelsChange();
    void DrawSignals();
    void SetViewWindow(int Window);
    void SetViewStart(int Start);
    void SetAmplitude(float A);
    void btnRunFilterClick();
    void btnResetFilterClick();
    void btnDefineFiltersClick();
    void FillFilterNames();

    int ViewWindow() const { return FWindow; }
    int ViewStart() const { return FStart; }
    float Amplitude() const { return FAmplitude; }
    int SignalCount() const { return FSignals.Count; }
    const QString &LastBatch() const { return FLastBatch; }

    QComboBox *cbChannels;
    QGroupBox *gbSignalsSource;
    TGraph2D *grSource;
    QGroupBox *gbSignalsDest;
    TGraph2D *grDest;
    QGroupBox *gbResult;
    TGraph2D *grResult;
    TGraph2D *grOverview;
    QFrame *shRange;
    QPushButton *btnNavStart;
    QPushButton *btnNavPrev;
    QPushButton *btnNavNext;
    QPushButton *btnNavEnd;
    QLabel *lbPosition;
    QPushButton *btnXZoomOut;
    QPushButton *btnXZoomDefault;
    QPushButton *btnXZoomIn;
    QLabel *lbXWindow;
    QLabel *lbXDiv;
    QPushButton *btnYZoomIn;
    QPushButton *btnYZoomOut;
    QPushButton *btnYZoomDefault;
    QLabel *lbYDiv;
    QCheckBox *cbUnCompress;
    QComboBox *cbFilters;
    QPushButton *btnRunFilter;
    QPushButton *btnResetFilter;
    QPushButton *btnDefineFilters;
    QPushButton *btnOK;

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    void PlaceRangeMarker();
    void ShowPosition();

    QString FFileName;
    std::unique_ptr<TFilters> FFilters;
    std::unique_ptr<TFilterBatch> FBatch;
    TFilterBoxProvider FProvider;
    TFilterBoxSignals FSignals;
    int FLength = 0;
    int FUnit = 1;
    int FDefaultUnits = 1;
    int FFurther = 0;
    float FDefaultAmplitude = 1e-5f;
    float FAmplitude = 2e-5f;
    float FSampleRate = 0;
    QString FUnitName;
    int FWindow = 1;
    int FStart = 1;
    QString FLastBatch;
};

// Shows the box modally for the channels and returns the name of the filter batch last applied
// (empty when none). Nothing is shown without a provider or channels. Unused is not read.
QString ShowFilterBox(const QStringList &Channels, int Length, int UnitSamples, int DefaultUnits, int FurtherValue,
                      float DefaultAmplitude, float SampleRate, float Unused, const TFilterBoxProvider &Provider,
                      const QString &UnitName, QWidget *Parent = nullptr);

} // namespace mfwindows
