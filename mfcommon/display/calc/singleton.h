#pragma once

#include "mfcommon/display/calc/base_object.h"

#include <QStringList>

#include <vector>

// A class with one process-wide instance, kept in a registry of (class name, instance) in
// creation order. Instance<T>() creates it on first use and runs InitInstance once;
// FinalizeSingletons at program end runs every DoneInstance and then frees the instances, both
// in creation order. A singleton class declares `friend class TBaseSingleton;`, a private
// constructor and destructor, and a StaticClassName().
class TBaseSingleton : public TBaseObject
{
public:
    virtual void InitInstance() {}
    virtual void DoneInstance() {}

    template <class T> static T &Instance()
    {
        if (TBaseSingleton *found = Find(T::StaticClassName())) return static_cast<T &>(*found);
        T *created = new T;
        try {
            created->InitInstance();
        } catch (...) {
            delete created;
            throw;
        }
        Register(T::StaticClassName(), created);
        return *created;
    }
    // The registered class names in creation order.
    static QStringList RegisteredNames();

protected:
    TBaseSingleton() = default;
    ~TBaseSingleton() override = default;

private:
    static TBaseSingleton *Find(const QString &ClassName);
    static void Register(const QString &ClassName, TBaseSingleton *Instance);
    friend void FinalizeSingletons();
};

void FinalizeSingletons();
