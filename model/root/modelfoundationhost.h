// The model's answers to what the foundation asks of the layers above it (foundation/foundationhost.h):
// option values go into the prototypes of the application-wide options manager; texts and URLs go
// where the foundation's default sends them. Installed by the model's registration
// (RegisterModelClasses); the application's host derives from it and adds its own answers.
#pragma once

#include "foundation/foundationhost.h"

class ModelFoundationHost : public IFoundationHost
{
public:
    bool ApplyProvider(COptionsProvider* pSource) override;

    static ModelFoundationHost& shared();
};
