#pragma once

#include <QMap>
#include <QString>

#include <dlfcn.h>

#include <type_traits>

// The steering functions of the PCI driver's test double, resolved from the very library the
// board loads (dlopen hands out the same instance).
struct TPciDriverDoubleLib
{
    void *Handle = nullptr;
    void (*Reset)() = nullptr;
    int (*RequestCount)() = nullptr;
    int (*Request)(int, char *, int) = nullptr;
    void (*SetNextResult)(int, const char *) = nullptr;
    void (*SetLDD)(const char *, int, double) = nullptr;
    void (*SetFlags)(int, int, int) = nullptr;
    void (*SetBuffer)(int, const float *, int) = nullptr;
    void (*SetCreateFails)(int) = nullptr;
    void (*Fire)(int, int, int, int) = nullptr;
    void (*EndTask)(int) = nullptr;

    // Loaded once from Path; Handle is null when it does not load.
    static TPciDriverDoubleLib &Get(const char *Path)
    {
        static TPciDriverDoubleLib lib = [Path] {
            TPciDriverDoubleLib l;
            l.Handle = dlopen(Path, RTLD_NOW | RTLD_LOCAL);
            if (!l.Handle) return l;
            auto sym = [&](auto &fn, const char *name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(l.Handle, name));
            };
            sym(l.Reset, "DrvLnxTest_Reset");
            sym(l.RequestCount, "DrvLnxTest_RequestCount");
            sym(l.Request, "DrvLnxTest_Request");
            sym(l.SetNextResult, "DrvLnxTest_SetNextResult");
            sym(l.SetLDD, "DrvLnxTest_SetLDD");
            sym(l.SetFlags, "DrvLnxTest_SetFlags");
            sym(l.SetBuffer, "DrvLnxTest_SetBuffer");
            sym(l.SetCreateFails, "DrvLnxTest_SetCreateFails");
            sym(l.Fire, "DrvLnxTest_Fire");
            sym(l.EndTask, "DrvLnxTest_EndTask");
            return l;
        }();
        return lib;
    }

    using TRecord = QMap<QString, QString>;

    // The fields of request Index as the double recorded them ("name=value" pairs).
    TRecord Req(int Index) const
    {
        char buf[4096];
        Request(Index, buf, sizeof buf);
        TRecord rec;
        for (const QString &part : QString::fromUtf8(buf).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            rec.insert(part.left(eq), part.mid(eq + 1));
        }
        return rec;
    }
};
