// Receives how far a decoder has come, as a fraction in [0, 1].
#pragma once

class PLIProgressNotification
{
public:
    virtual ~PLIProgressNotification() = default;
    virtual void OnProgress(double part) = 0;
};
