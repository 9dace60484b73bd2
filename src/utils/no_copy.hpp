// NoCopy: a base class for objects that must never be copied (managers, owners of resources).
#pragma once

/** Derive from NoCopy to forbid copying; the compiler then rejects every accidental copy. */
class NoCopy
{
public:
    NoCopy(const NoCopy&) = delete;
    NoCopy& operator=(const NoCopy&) = delete;

protected:
    NoCopy() = default;
    // Not virtual: a NoCopy is never deleted through a pointer to this base.
    ~NoCopy() = default;
};
