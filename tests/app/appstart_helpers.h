// The application as a test of its objects starts and leaves it: the same steps in every fixture that
// opens documents, so that no test sees the windows, timers or active model of the one before.
#pragma once

#include "app/documents/documentcontroller.h"
#include "model/root/korvantamodel.h"
#include "platform/application/application.h"
#include "platform/base/runloop.h"
#include "view/toolmanager.h"

namespace kvtest
{

// As at launch: nothing waiting on the main loop, no document open, the application new and active.
inline void StartApplicationAfresh()
{
    platform::RunLoop::main().reset();
    KorvantaDocumentController::shared().reset();
    platform::Application::shared().reset();
    platform::Application::shared().activate();
}

// Every document closed and what its windows left on the main loop dropped.
inline void CloseAllDocuments()
{
    KorvantaDocumentController::shared().reset();
    platform::RunLoop::main().reset();
}

// The documents closed, and the current tool and active model they set let go.
inline void LeaveApplication()
{
    CloseAllDocuments();
    CToolManager::SetCurrent(nullptr);
    CKorvantaModel::SetActiveModel(nullptr);
}

// Every document closed, what they left on the main loop run and the rest dropped, the application ended.
inline void EndApplication()
{
    KorvantaDocumentController::shared().reset();
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().reset();
    platform::Application::shared().reset();
}

} // namespace kvtest
