#pragma once

#include "devices/testkit/sim_zq_device.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <cstdint>
#include <functional>

class TFakeSerialDevice;

// The USB flash unit as its driver meets it: acknowledges OPMOD, SETFG, SETOO, SETBG and SBUTT,
// answers GETID and the name requests RFSUP, ROSUP and RBSUP from the names it holds (an empty
// name past the last one), and sends button presses of its own.
class TSimNidlux : public TSimZQDevice
{
public:
    static constexpr uint8_t Address = 5;

    QList<QByteArray> Answer(const QByteArray &Frame) override;
    // TRGRQ with the button code, or without payload when Code is negative.
    void PressButton(int Code);

    QByteArray Serial = "NX-2024-0042";
    QByteArray HWVersion = "V01.02";
    QByteArray SWVersion = "104.240101";
    // Program names per kind (0 flash, 1 on/off, 2 background) and colour 1..3.
    QList<QByteArray> Names[3][4];
    // Fills a list with "<prefix> 1" ... up to Count names.
    void Hold(int Kind, int Colour, int Count, const QByteArray &Prefix);
    QSet<uint16_t> Silent;
};
