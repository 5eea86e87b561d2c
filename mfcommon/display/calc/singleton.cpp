/*
 * Keeps name and instance pairs in creation order for the Instance template to search and extend,
 * and tears them all down at program end.
 */
#include "mfcommon/display/calc/singleton.h"

#include <QStringList>

#include <exception>
#include <utility>

namespace {
using TRegistry = std::vector<std::pair<QString, TBaseSingleton *>>;

TRegistry &Registry()
{
    // Built on the first call, so a registration during static initialisation elsewhere finds a
    // ready list.
    static TRegistry registry;
    return registry;
}
} // namespace

TBaseSingleton *TBaseSingleton::Find(const QString &ClassName)
{
    for (const auto &[name, instance] : Registry())
        if (name == ClassName) return instance;
    return nullptr;
}

void TBaseSingleton::Register(const QString &ClassName, TBaseSingleton *Instance)
{
    Registry().emplace_back(ClassName, Instance);
}

QStringList TBaseSingleton::RegisteredNames()
{
    QStringList names;
    for (const auto &entry : Registry())
        names << entry.first;
    return names;
}

void FinalizeSingletons()
{
    TRegistry registry;
    // The swap empties the live registry first, so a second call finds nothing to free twice.
    registry.swap(Registry());
    // Every instance is done and freed even when one of them fails; the first failure is
    // passed on afterwards.
    std::exception_ptr failure;
    for (const auto &entry : registry) {
        try {
            entry.second->DoneInstance();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    // Freed only after the DoneInstance round, so one instance may still use another there.
    for (const auto &entry : registry)
        delete entry.second;
    if (failure) std::rethrow_exception(failure);
}
