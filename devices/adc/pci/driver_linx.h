#pragma once

#include "platform/dynlib/dynamic_library.h"

#include <QString>

#include <functional>
#include <memory>

// The driver interface of the PCI A/D board as the board classes use it: a service request
// is described by named properties and carried out by executing it; its results and events
// come back through the same request. The library is bound at run time under its Linux
// name; these are the C functions it exports.
extern "C" {
using TDrvLnxEventProc = void (*)(void *Context, int Event, int Arg1, int Arg2);
using TDrvLnxCreateSR = void *(*)();
using TDrvLnxFreeSR = void (*)(void *SR);
using TDrvLnxSetEventProc = void (*)(void *SR, TDrvLnxEventProc Proc, void *Context);
using TDrvLnxSetInt = void (*)(void *SR, const char *Prop, int Value);
using TDrvLnxGetInt = int (*)(void *SR, const char *Prop);
using TDrvLnxSetStr = void (*)(void *SR, const char *Prop, const char *Value);
// Copies at most Size - 1 bytes and a terminating zero; returns the full length.
using TDrvLnxGetStr = int (*)(void *SR, const char *Prop, char *Buf, int Size);
// Executes the request; returns its Res_result.
using TDrvLnxRefresh = int (*)(void *SR);
// The kit's conversions; 0 on success, else the kit refused (zero frequency and the like).
using TDrvLnxSecsToTicks = int (*)(void *SR, int Channel, double Seconds, int *Ticks);
using TDrvLnxGainToCode = int (*)(void *SR, double Gain);
// Converts driver buffer BufIndex into Count values at Dest (int16 for data mode 0, float for
// 1). On failure the driver has stopped the task.
using TDrvLnxBufferToArray = int (*)(void *SR, int BufIndex, void *Dest, int Count, int DataMode);
using TDrvLnxCreateLDD = void *(*)(void *SR);
using TDrvLnxFreeLDD = void (*)(void *LDD);
using TDrvLnxLDDGet = double (*)(void *LDD, const char *Prop, int Index);
}

// Events a request reports: buffer filled (Arg1 buffer index, Arg2 subsystem code), service
// start and service done (Arg1 subsystem code), data lost (Arg1 buffer index).
enum TDrvLnxEvent : int { dlEvtBufferFilled = 1, dlEvtServiceStart = 2, dlEvtServiceDone = 3, dlEvtDataLost = 4 };

// Linux name of the driver library, looked up in the system library folders unless a path is
// configured.
inline constexpr const char *kDriverLinxLibraryName = "libdrvlnx32.so";

// An absolute path to load the driver library from instead of the system library folders;
// empty restores the default. Process-wide (installation and tests).
void SetDriverLinxLibraryPath(const QString &Path);
QString DriverLinxLibraryPath();

// The loaded driver library with its resolved functions.
class TDriverLinxLibrary
{
public:
    // Loads the configured path or the library name from the system folders, never the working
    // directory; logs the resolved path. nullptr with Error set when the library or one of its
    // functions is missing.
    static std::shared_ptr<TDriverLinxLibrary> Load(QString &Error);

    const QString &ResolvedPath() const { return m_library.ResolvedPath(); }

    TDrvLnxCreateSR CreateSR = nullptr;
    TDrvLnxFreeSR FreeSR = nullptr;
    TDrvLnxSetEventProc SetEventProc = nullptr;
    TDrvLnxSetInt SetInt = nullptr;
    TDrvLnxGetInt GetInt = nullptr;
    TDrvLnxSetStr SetStr = nullptr;
    TDrvLnxGetStr GetStr = nullptr;
    TDrvLnxRefresh Refresh = nullptr;
    TDrvLnxSecsToTicks SecsToTicks = nullptr;
    TDrvLnxGainToCode GainToCode = nullptr;
    TDrvLnxBufferToArray BufferToArray = nullptr;
    TDrvLnxCreateLDD CreateLDD = nullptr;
    TDrvLnxFreeLDD FreeLDD = nullptr;
    TDrvLnxLDDGet LDDGet = nullptr;

private:
    TDriverLinxLibrary() = default;
    TDynamicLibrary m_library;
};

// One service request of the driver.
class TDriverLinxSR
{
public:
    using TEventHandler = std::function<void(int Event, int Arg1, int Arg2)>;

    explicit TDriverLinxSR(std::shared_ptr<TDriverLinxLibrary> Library);
    ~TDriverLinxSR();
    TDriverLinxSR(const TDriverLinxSR &) = delete;
    TDriverLinxSR &operator=(const TDriverLinxSR &) = delete;

    void Set(const char *Prop, int Value);
    int Get(const char *Prop) const;
    void SetText(const char *Prop, const QString &Value);
    QString Text(const char *Prop) const;
    int Execute();
    int Res_result() const { return Get("Res_result"); }
    QString Message() const { return Text("Message"); }
    // False when the kit refuses the conversion.
    bool SecsToTicks(int Channel, double Seconds, int &Ticks);
    int GainToCode(double Gain);
    bool BufferToArray(int BufIndex, void *Dest, int Count, int DataMode);
    void SetEventHandler(TEventHandler Handler) { m_handler = std::move(Handler); }

    // The "no event" and "no channels, no buffers" parts of a request.
    void ClearEvents();
    void ClearChannelsAndBuffers();

    void *Handle() const { return m_sr; }
    const std::shared_ptr<TDriverLinxLibrary> &Library() const { return m_lib; }

private:
    static void EventProc(void *Context, int Event, int Arg1, int Arg2);

    std::shared_ptr<TDriverLinxLibrary> m_lib;
    void *m_sr = nullptr;
    TEventHandler m_handler;
};

// The logical-device descriptor: capabilities of the installed board.
class TDriverLinxLDD
{
public:
    explicit TDriverLinxLDD(TDriverLinxSR &Request);
    ~TDriverLinxLDD();
    TDriverLinxLDD(const TDriverLinxLDD &) = delete;
    TDriverLinxLDD &operator=(const TDriverLinxLDD &) = delete;

    double Get(const char *Prop, int Index = 0) const;
    int GetInt(const char *Prop, int Index = 0) const { return int(Get(Prop, Index)); }

private:
    std::shared_ptr<TDriverLinxLibrary> m_lib;
    void *m_ldd = nullptr;
};
