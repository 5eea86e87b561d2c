#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

// The grey levels of a pattern stimulator per contrast 0..99 %: the on and off fields and the
// mean luminance of the background, kept in an ini contrast file (sections "GrayOn", "GrayOff"
// and "Background", the contrast in decimal as key). Contrasts without an entry fall back to
// DefaultGray.
class TContrast : public QObject
{
public:
    static constexpr int ContrastCount = 100;
    static constexpr int GrayMin = 0;
    static constexpr int GrayMax = 255;
    static constexpr int Undefined = -1;

    // Range 0..255, no file, the defaults.
    explicit TContrast(QObject *Owner = nullptr);

    // (255 + c * 255 div 99) div 2: the on grey of contrast c around the middle grey.
    static int DefaultGray(int c);

    int Contrast() const { return m_contrast; }
    // Values outside 0..99 are ignored.
    void SetContrast(int Value);

    // The on grey of the current contrast, or DefaultGray of it when undefined.
    int OnValue() const;
    // The off grey, or 255 minus DefaultGray when undefined.
    int OffValue() const;
    int MeanBack() const { return m_meanBack; }

    // Each stores the grey for the current contrast, limits the pair to 0..255 and swaps it
    // so that on is the brighter one; the pair is written to the file when one is set. An
    // undefined partner keeps the grey its getter gave.
    void SetOnValue(int Gray);
    void SetOffValue(int Gray);
    // Limited to 0..255; written to the file when one is set.
    void SetMeanBack(int Gray);

    // The contrasts with a defined on grey, ascending, in decimal.
    QStringList Items() const;
    // The file in use (found whatever the case of its name), empty when none.
    QString FileName() const { return m_fileName; }

    // Stores the name; an empty one does nothing else. An existing file replaces the table by
    // its pairs (the defaults when it holds none); a missing one is written with the table.
    void LoadFromFile(const QString &FileName);

private:
    void SetDefaults();
    void CheckPair(int c);
    void WritePair(int c);
    void WriteMeanBack();
    void WriteAll();

    std::array<int, ContrastCount> m_on{};
    std::array<int, ContrastCount> m_off{};
    int m_meanBack = 0;
    int m_contrast = 0;
    QString m_fileName;
};
