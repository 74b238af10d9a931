// What a long task reports its progress to, and asks whether the user wants it stopped.
#pragma once

namespace tavrel::utils
{

class IProgressCallback
{
public:
    virtual ~IProgressCallback() = default;
    virtual bool IsCancelled() = 0;
    virtual void SetPercentDone(double percent) = 0;
    // The share, in percent, that one step stands for.
    virtual void SetStepPercent(double percent) = 0;
    virtual void Step() = 0;
    // A status text of 16-bit characters, terminated by 0.
    virtual void SetMessage(const unsigned short* text) = 0;
};

} // namespace tavrel::utils
