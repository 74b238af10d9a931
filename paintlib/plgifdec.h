// GIF decoder over giflib; reads the first image of the file onto the logical screen. Without a
// transparent colour it decodes to I8 with the file's colours, with one to A8R8G8B8.
#pragma once

#include "paintlib/plpicdec.h"

class PLGIFDecoder : public PLPicDecoder
{
public:
    PLGIFDecoder();
    ~PLGIFDecoder() override;

    void Open(PLDataSource* source) override;
    void Close() override;

protected:
    void decode(PLBmp& bmp) override;

private:
    struct State;
    void release();
    [[noreturn]] void fail(int gifError);

    std::unique_ptr<State> m_pState;
};
