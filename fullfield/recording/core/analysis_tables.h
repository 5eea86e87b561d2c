#pragma once

#include <QString>

#include <vector>

class TTestSet;
struct TAmplChannel;
struct TNormal;

// The cell texts of the Analysis page's value, control and comment tables, without widgets.

// One value-table column after the header column: a point shown in the table, or a value.
struct TTableColumn
{
    int Point = 0; // 1..12, 0 for a value column
    int Value = 0; // 1..8, 0 for a point column
    QString Caption;
};

// The point columns (active and shown in the table) and then the active values of Master.
std::vector<TTableColumn> TableColumns(const TTestSet &Master);

// Curve number, the channel's name and the step's description modifier.
QString CurveRowHeader(int Curve, const TTestSet &Step, int Channel);
// Stimulus description and the channel's sweep count.
QString ControlsStimulusText(const TTestSet &Step, int Channel);
// Channel number, its range and its band.
QString ControlsAmplifierText(const TAmplChannel &Amplifier, int Channel);
// The electrode impedance, with the reference impedance when one is stored.
QString ImpedanceText(const QString &Impedance, const QString &Reference);

// TMin-TMax of a point normal in ms; "-" without one.
QString PointNormalText(const TNormal *Normal);
// Seconds as ms: two decimals for sweeps below 0.099 s, one otherwise; Marked appends " (!)".
QString LatencyText(float Seconds, float PlotTime, bool Marked);
// The latency of a marker sample after the stimulus: z = round(time offset / interval).
float MarkerLatency(int Marker, float Interval, float TimeOffset);
QString ValueNormalText(const TNormal &Normal, const QString &Unit);
QString ValueText(float Value, const QString &Unit, bool Marked);
// A latency outside its normal on either side; a value only below its minimum.
bool LatencyOutside(float Seconds, const TNormal &Normal);
bool ValueBelow(float Value, const TNormal &Normal);

// "Smooth" and the pass count, as the first filter reads after smoothing.
QString SmoothFilterCaption(int Passes);
// Samples of one stimulus period, at least 1.
int StimulusPeriodSamples(float SampleRate, float StimRate);
