#pragma once

#include "AppError.h"

#include <QtGlobal>

// A part of the program that cannot be loaded: an installation fault, never
// to be taken for a failure of what the part was asked to do.
class PartUnavailable : public AppError
{
public:
    using AppError::AppError;
};

// The parts of the program that need a large library (the charts, the
// network, OpenSSL) are modules of their own, loaded when first used, so that
// the window starts and idles without those libraries. A module is looked for
// only in the folder of the code that asks for it (the window module, or the
// program it is linked into), never by a relative name or a search path.
class PartModule
{
public:
    // The function `entryName` of the module `fileName`, loaded on the first
    // call and kept loaded; throws PartUnavailable saying why it cannot be had.
    static QFunctionPointer entry(const char* fileName, const char* entryName);

    // The same, as the function of type `Signature` that the module exports.
    template <typename Signature> static Signature* function(const char* fileName, const char* entryName)
    {
        return reinterpret_cast<Signature*>(entry(fileName, entryName));
    }
};
