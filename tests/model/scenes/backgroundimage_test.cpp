#include "model/scenes/backgroundimage.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <vector>

#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/text/fonts.h"
#include "tests/support/gltestview_helpers.h"
#include "tests/support/model_helpers.h"
#include "tests/support/notificationlog_helpers.h"
#include "tests/support/records_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// Counts "EntityChanged" (the recorded changes) while it lives.
struct BackgroundChangeLog : kvtest::NotificationLog
{
    BackgroundChangeLog() : NotificationLog("EntityChanged") {}
};

// A w x h picture of one colour.
CDib* BackgroundPicture(int w, int h, CColor color)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        bytes[i] = color.GetRed();
        bytes[i + 1] = color.GetGreen();
        bytes[i + 2] = color.GetBlue();
        bytes[i + 3] = color.GetAlpha();
    }
    auto* pDib = new CDib;
    pDib->Create(w, h, 32, bytes.data(), 1.0);
    return pDib;
}

// The reference file path for one test.
class ReferencePath
{
public:
    explicit ReferencePath(LPCTSTR path) { g_referenceFilePath = path; }
    ~ReferencePath() { g_referenceFilePath = CString(); }
};

// Reads with this schema of the background (and the file version 7 map for everything else).
class BackgroundSchema : public kvtest::FileVersionScope
{
public:
    explicit BackgroundSchema(UINT schema) : FileVersionScope(KORVANTA7_0)
    {
        CVersionMap::GetCurrentMap()->SetClassVersion(RUNTIME_CLASS(CBackgroundImage), schema);
    }
};

class BackgroundImageTest : public UnrecordedModelTest
{
};

} // namespace

TEST_F(BackgroundImageTest, AspectRatioAndCentreFollowSizeAndOffset)
{
    struct Case
    {
        int width, height;
        double dx, dy;
        double aspect;
        double centerX, centerY;
    };
    const Case cases[] = {
        {400, 300, 0.0, 0.0, 4.0 / 3.0, 2.0 / 3.0, 0.5},
        {400, 300, 0.25, 0.0, 4.0 / 3.0 + 0.5, 2.0 / 3.0 + 0.25, 0.5},
        {400, 300, -0.25, 0.5, (4.0 / 3.0 + 0.5) / 2.0, 2.0 / 3.0 - 0.25, 1.0},
        // Without a height the image counts as square.
        {0, 0, 0.0, 0.0, 1.0, 0.5, 0.5},
        {500, 0, 0.5, -0.25, 2.0 / 1.5, 1.0, 0.25},
    };
    for (const Case& c : cases)
    {
        CBackgroundImage image;
        if (c.width > 0 && c.height > 0)
            image.SetDib(BackgroundPicture(c.width, c.height, CColor(255, 0, 0, 255)));
        image.SetDelta(c.dx, c.dy);
        EXPECT_NEAR(image.GetAspectRatio(), c.aspect, 1e-12) << c.width << "x" << c.height << " " << c.dx;
        EXPECT_NEAR(image.GetCenter().X(), c.centerX, 1e-12) << c.dx;
        EXPECT_NEAR(image.GetCenter().Y(), c.centerY, 1e-12) << c.dy;
        // Setting the centre back gives the same offset.
        CBackgroundImage moved;
        if (c.width > 0 && c.height > 0)
            moved.SetDib(image.GetDib());
        moved.SetCenter(image.GetCenter());
        EXPECT_NEAR(moved.GetDelta().X(), c.dx, 1e-12);
        EXPECT_NEAR(moved.GetDelta().Y(), c.dy, 1e-12);
    }
    // The camera takes the frame aspect and becomes two-dimensional.
    CBackgroundImage image;
    image.SetDib(BackgroundPicture(400, 300, CColor(0, 0, 0, 255)));
    image.SetDelta(0.25, 0.0);
    CCamera camera;
    image.ApplyToCamera(camera);
    EXPECT_TRUE(camera.Is2d());
    EXPECT_NEAR(camera.GetAspectRatio(), 4.0 / 3.0 + 0.5, 1e-12);
}

TEST_F(BackgroundImageTest, ProxyKeepsTheLongerSideAtMost128)
{
    struct Case
    {
        int width, height, proxyWidth, proxyHeight;
    };
    const Case cases[] = {
        {1000, 500, 128, 64}, {100, 80, 100, 80}, {300, 300, 128, 128}, {200, 1000, 25, 128}};
    for (const Case& c : cases)
    {
        CBackgroundImage image;
        image.SetImage(u"/p.png", BackgroundPicture(c.width, c.height, CColor(0, 255, 0, 255)),
                       CBackgroundImageSource::kStoreProxy);
        ASSERT_NE(image.GetProxyDib(), nullptr) << c.width;
        EXPECT_EQ(image.GetProxyDib()->GetWidth(), c.proxyWidth) << c.width << "x" << c.height;
        EXPECT_EQ(image.GetProxyDib()->GetHeight(), c.proxyHeight) << c.width << "x" << c.height;
        EXPECT_FALSE(image.StoresFullImage());
        // Storing the full image drops the proxy; the size stays that of the full image.
        image.SetStoreFullImage(true);
        EXPECT_EQ(image.GetProxyDib(), nullptr);
        EXPECT_EQ(image.GetWidth(), c.width);
    }
    // Without a full image there is no proxy to make.
    CBackgroundImage empty;
    empty.SetStoreFullImage(false);
    EXPECT_EQ(empty.GetProxyDib(), nullptr);
    EXPECT_FALSE(empty.StoresFullImage());
}

TEST_F(BackgroundImageTest, SettersRecordOnlyRealChanges)
{
    CBackgroundImage image;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        int changes;
    };
    const Case cases[] = {
        {"opacity above 1", [&] { image.SetOpacity(1.5); }, 0},
        {"opacity below 0", [&] { image.SetOpacity(-0.1); }, 0},
        {"same opacity", [&] { image.SetOpacity(1.0); }, 0},
        {"opacity", [&] { image.SetOpacity(0.5); }, 1},
        {"same visibility", [&] { image.SetVisible(true); }, 0},
        {"visibility", [&] { image.SetVisible(false); }, 1},
        {"path", [&] { image.SetFilePath(u"/a/p.jpg"); }, 1},
        {"path in another case", [&] { image.SetFilePath(u"/A/P.jpg"); }, 1},
        {"same path", [&] { image.SetFilePath(u"/A/P.jpg"); }, 0},
        {"offset", [&] { image.SetDelta(CVector3d(0.1, 0.2, 0.0)); }, 1},
        {"same offset", [&] { image.SetDelta(0.1, 0.2); }, 0},
        {"point out of range", [&] { image.SetPoint(0, CPoint3d(1, 2, 3)); }, 0},
        {"point", [&] { image.AddPoint(CPoint3d(1, 2, 3)); }, 1},
        {"clear points", [&] { image.ClearPoints(); }, 1},
        {"clear no points", [&] { image.ClearPoints(); }, 0},
        {"image", [&] { image.SetDib(BackgroundPicture(4, 4, CColor(0, 0, 0, 255))); }, 0},
    };
    for (const Case& c : cases)
    {
        BackgroundChangeLog log;
        c.change();
        EXPECT_EQ(log.count(), c.changes) << c.what;
    }
    EXPECT_EQ(image.GetOpacity(), 0.5);
    EXPECT_EQ(image.GetFilePath(), CString(u"/A/P.jpg"));
}

TEST_F(BackgroundImageTest, UndoRestoresSettingsAndReferenceCount)
{
    auto* pImage = new CBackgroundImage;
    pImage->SetDib(BackgroundPicture(8, 8, CColor(0, 0, 255, 255)));
    pImage->AddReference();
    g_bUndoRecording = true;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    pImage->SetOpacity(0.25);
    pImage->SetDelta(0.5, 0.0);
    pImage->SetStoreFullImage(false);
    pImage->AddReference();
    pUndo->CommitOperation(0);
    EXPECT_EQ(pImage->GetReferenceCount(), 2);
    pUndo->Undo();
    EXPECT_EQ(pImage->GetOpacity(), 1.0);
    EXPECT_EQ(pImage->GetDelta(), CVector3d(0.0, 0.0, 0.0));
    EXPECT_TRUE(pImage->StoresFullImage());
    EXPECT_EQ(pImage->GetProxyDib(), nullptr);
    EXPECT_EQ(pImage->GetReferenceCount(), 1);
    // The image stays where it was: it is no undoable state.
    EXPECT_NE(pImage->GetDib(), nullptr);
    // Undoing a plain change keeps the holders counted: the snapshot carries the count too.
    pUndo->StartOperation(1);
    pImage->SetVisible(false);
    pUndo->CommitOperation(0);
    pUndo->Undo();
    EXPECT_TRUE(pImage->IsVisible());
    EXPECT_EQ(pImage->GetReferenceCount(), 1);
    g_bUndoRecording = false;
    pUndo->Reset();
    EXPECT_EQ(pImage->Release(), 0);
}

// The last release erases; with undo recording on the operation takes the background, and a second
// release must neither hand it over again nor touch freed memory.
TEST_F(BackgroundImageTest, ReleasingTwiceHandsOverOnce)
{
    auto* pImage = new CBackgroundImage;
    pImage->SetDib(BackgroundPicture(2, 2, CColor(0, 0, 0, 255)));
    pImage->AddReference();
    g_bUndoRecording = true;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    EXPECT_EQ(pImage->Release(), 0);
    EXPECT_EQ(pImage->Release(), 0);
    pUndo->CommitOperation(0);
    g_bUndoRecording = false;
    pUndo->Reset();

    // Undoing the last release brings the background back with its holder counted; releasing it then
    // erases it for good (nothing leaks).
    auto* pUndone = new CBackgroundImage;
    pUndone->AddReference();
    g_bUndoRecording = true;
    pUndo->StartOperation(1);
    EXPECT_EQ(pUndone->Release(), 0);
    pUndo->CommitOperation(0);
    pUndo->Undo();
    g_bUndoRecording = false;
    EXPECT_EQ(pUndone->GetReferenceCount(), 1);
    pUndo->Reset();
    EXPECT_EQ(pUndone->Release(), 0);

    // Without holders the first release erases at once.
    auto* pUnheld = new CBackgroundImage;
    EXPECT_EQ(pUnheld->Release(), 0);
}

TEST_F(BackgroundImageTest, StoredPathsAreRelativeToTheModelFolder)
{
    {
        ReferencePath reference(u"/a/b/m.kvr");
        struct Case
        {
            const char16_t* path;
            const char16_t* stored;
        };
        const Case cases[] = {
            {u"/a/b/img/p.jpg", u".//img/p.jpg"},
            {u"/c/p.jpg", u"/c/p.jpg"},
            // Whole folder names only, and in the file system's letter case.
            {u"/a/bc/p.jpg", u"/a/bc/p.jpg"},
            {u"/A/B/img/p.jpg", u"/A/B/img/p.jpg"},
            {u"/a/b", u"/a/b"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(MakeRelativeImagePath(c.path), CString(c.stored)) << CString(c.path).ToUTF8();
        EXPECT_EQ(ResolveImagePath(u"a\\p.jpg"), CString(u"a/p.jpg"));
    }
    {
        ReferencePath reference(u"/x/y/m.kvr");
        EXPECT_EQ(ResolveImagePath(u".//img/p.jpg"), CString(u"/x/y//img/p.jpg"));
        EXPECT_EQ(ResolveImagePath(u".\\img\\p.jpg"), CString(u"/x/y/img/p.jpg"));
        EXPECT_EQ(ResolveImagePath(u"/c/p.jpg"), CString(u"/c/p.jpg"));
    }
    // Without a model path nothing changes, not even the separators.
    EXPECT_EQ(MakeRelativeImagePath(u"/a/b/p.jpg"), CString(u"/a/b/p.jpg"));
    EXPECT_EQ(ResolveImagePath(u".\\p.jpg"), CString(u".\\p.jpg"));
}

namespace
{

// The common head of the hand-built records: the entity part (no attribute container).
kvtest::ByteWriter BackgroundRecordHead()
{
    kvtest::ByteWriter w;
    w.Null();
    return w;
}

// An archive string of 16-bit characters (marker, length byte, characters).
kvtest::ByteWriter& WideString(kvtest::ByteWriter& w, const std::u16string& s)
{
    w.U8(0xFF).U8(0xFE).U8(0xFF).U8(static_cast<BYTE>(s.size()));
    for (char16_t c : s)
        w.U16(c);
    return w;
}

} // namespace

// Schemas 1, 6, 7, 8 and 9 from bytes laid out by hand; a sentinel after each record shows that the
// reader stopped exactly at its end.
TEST_F(BackgroundImageTest, RecordsOfEverySchemaReadFromHandBuiltBytes)
{
    ReferencePath reference(u"/x/y/m.kvr");
    struct Case
    {
        UINT schema;
        std::function<void(kvtest::ByteWriter&)> body;
        const char16_t* path;
        int storage;
        int width, height, extra;
        long fileTime;
        CVector3d delta;
        double auxiliary;
    };
    auto common = [](kvtest::ByteWriter& w)
    {
        w.U8(0).F64(0.75);                      // hidden, opacity
        w.U32(2).Point(1, 2, 3).Point(4, 5, 6); // two points
    };
    const Case cases[] = {
        {1,
         [&](kvtest::ByteWriter& w)
         {
             WideString(w, u".\\p.jpg"); // schema 1 keeps the path as it is stored
             common(w);
             w.Null(); // no image
         },
         u".\\p.jpg", 0, 0, 0, 0, 0, CVector3d(0, 0, 0), 0.0},
        {6,
         [&](kvtest::ByteWriter& w)
         {
             WideString(w, u".//img/p.jpg");
             w.I32(2).Null();            // proxy storage, no proxy
             w.I32(640).I32(480).I32(7); // size, extra
             w.I32(1234567);             // file time
             common(w);
             w.F64(0.25).F64(-0.5).F64(0.0); // offset
         },
         u"/x/y//img/p.jpg", CBackgroundImageSource::kStoreProxy, 640, 480, 7, 1234567,
         CVector3d(0.25, -0.5, 0), 0.0},
        {7,
         [&](kvtest::ByteWriter& w)
         {
             WideString(w, u"/c/p.jpg");
             w.I32(1).Null();
             w.I32(10).I32(20).I32(0).I32(99);
             common(w);
             w.F64(0.0).F64(0.0).F64(0.0);
             w.F64(2.5); // auxiliary value
         },
         u"/c/p.jpg", CBackgroundImageSource::kStoreImage, 10, 20, 0, 99, CVector3d(0, 0, 0), 2.5},
        {8,
         [&](kvtest::ByteWriter& w)
         {
             WideString(w, u"a\\p.jpg");
             w.I32(2).Null();
             w.I32(3).I32(4).I32(5).I32(6);
             common(w);
             w.F64(0.1).F64(0.2).F64(0.0);
             w.F64(-1.0);
             // The block schema 8 alone has: a word, a count and that many pairs of points.
             w.I32(77).I32(2).Point(1, 1, 1).Point(2, 2, 2).Point(3, 3, 3).Point(4, 4, 4);
         },
         u"a/p.jpg", CBackgroundImageSource::kStoreProxy, 3, 4, 5, 6, CVector3d(0.1, 0.2, 0), -1.0},
        {9,
         [&](kvtest::ByteWriter& w)
         {
             WideString(w, u"/q.png");
             w.I32(0).Null();
             w.I32(1).I32(1).I32(-3).I32(0);
             common(w);
             w.F64(-0.25).F64(0.0).F64(0.0);
             w.F64(0.5);
         },
         u"/q.png", 0, 1, 1, -3, 0, CVector3d(-0.25, 0, 0), 0.5},
    };
    for (const Case& c : cases)
    {
        BackgroundSchema schema(c.schema);
        kvtest::ByteWriter w = BackgroundRecordHead();
        c.body(w);
        w.I32(0x5EA1ED);
        CBackgroundImage image;
        LONG sentinel = 0;
        testing::internal::CaptureStderr();
        LoadBytes(w.Bytes(),
                  [&](CArchive& ar)
                  {
                      image.Serialize(ar);
                      ar >> sentinel;
                  });
        // These records hold no picture: where the source says the full image is stored (schema 2 on),
        // the reader reports the missing one and reads on.
        const bool bFullImageMissing = c.schema > 1 && c.storage != CBackgroundImageSource::kStoreProxy;
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("`image_dib_ != NULL'") != std::string::npos,
                  bFullImageMissing)
            << "schema " << c.schema;
        EXPECT_EQ(sentinel, 0x5EA1ED) << "schema " << c.schema;
        EXPECT_EQ(image.GetFilePath(), CString(c.path)) << "schema " << c.schema;
        EXPECT_EQ(image.GetStorage(), c.storage) << "schema " << c.schema;
        EXPECT_EQ(image.GetWidth(), c.width) << "schema " << c.schema;
        EXPECT_EQ(image.GetHeight(), c.height) << "schema " << c.schema;
        EXPECT_EQ(image.GetImageExtra(), c.extra) << "schema " << c.schema;
        EXPECT_EQ(image.GetFileTime().GetTime(), c.fileTime) << "schema " << c.schema;
        EXPECT_FALSE(image.IsVisible());
        EXPECT_EQ(image.GetOpacity(), 0.75);
        ASSERT_EQ(image.GetPoints().size(), 2u);
        EXPECT_EQ(image.GetPoints()[1], CPoint3d(4, 5, 6));
        EXPECT_EQ(image.GetDelta(), c.delta) << "schema " << c.schema;
        EXPECT_EQ(image.GetAuxiliaryValue(), c.auxiliary) << "schema " << c.schema;
    }
}

// The fixtures carry a real 16 x 16 JPEG bitmap: whole in schema 1, as the proxy in schema 9.
TEST_F(BackgroundImageTest, StoredBitmapsComeBackWithTheirRecords)
{
    ReferencePath reference(u"/x/m.kvr");
    {
        BackgroundSchema schema(1);
        CBackgroundImage image;
        LoadBytes(ReadFixture("backgroundimage_schema1.bin"), [&](CArchive& ar) { image.Serialize(ar); });
        ASSERT_NE(image.GetDib(), nullptr);
        EXPECT_TRUE(image.GetDib()->HasImage());
        EXPECT_EQ(image.GetWidth(), 16);
        EXPECT_EQ(image.GetHeight(), 16);
        EXPECT_EQ(image.GetFilePath(), CString(u"/img/p.jpg"));
        EXPECT_EQ(image.GetOpacity(), 0.5);
    }
    BackgroundSchema schema(9);
    CBackgroundImage image;
    LoadBytes(ReadFixture("backgroundimage_schema9.bin"), [&](CArchive& ar) { image.Serialize(ar); });
    EXPECT_EQ(image.GetDib(), nullptr);
    ASSERT_NE(image.GetProxyDib(), nullptr);
    EXPECT_EQ(image.GetProxyDib()->GetWidth(), 16);
    // The size is the full image's, not the proxy's.
    EXPECT_EQ(image.GetWidth(), 640);
    EXPECT_EQ(image.GetFilePath(), CString(u"/x//img/p.jpg"));
    EXPECT_NEAR(image.GetAspectRatio(), 4.0 / 3.0 + 0.5, 1e-12);
}

TEST_F(BackgroundImageTest, WritingGivesTheLayoutOfTheFileVersion)
{
    ReferencePath reference(u"/a/b/m.kvr");
    CBackgroundImage image;
    image.SetImage(u"/a/b/img/p.jpg", nullptr, CBackgroundImageSource::kStoreImage);
    image.SetVisible(false);
    image.SetOpacity(0.5);
    image.AddPoint(CPoint3d(1, 2, 3));
    image.SetDelta(0.25, 0.0);
    image.SetAuxiliaryValue(3.0);
    image.SetFileTime(CTime(42));

    kvtest::ByteWriter v7 = BackgroundRecordHead();
    WideString(v7, u".//img/p.jpg").I32(1).Null().I32(0).I32(0).I32(0).I32(42);
    v7.U8(0).F64(0.5).U32(1).Point(1, 2, 3).Point(0.25, 0, 0).F64(3.0);
    {
        kvtest::FileVersionScope version(KORVANTA7_0);
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { image.Serialize(ar); }), v7.Bytes());
    }
    // Version 6: the plain path, no storage, offset or auxiliary value; read back, the storage is 0,
    // which counts as the full image.
    kvtest::ByteWriter v6 = BackgroundRecordHead();
    WideString(v6, u"/a/b/img/p.jpg").U8(0).F64(0.5).U32(1).Point(1, 2, 3).Null();
    kvtest::FileVersionScope version(KORVANTA6_0);
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { image.Serialize(ar); }), v6.Bytes());
    CBackgroundImage read;
    LoadBytes(v6.Bytes(), [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetStorage(), 0);
    EXPECT_TRUE(read.StoresFullImage());
    EXPECT_EQ(read.GetDelta(), CVector3d(0, 0, 0));
}

TEST_F(BackgroundImageTest, ImagesAndProxiesRoundTrip)
{
    for (int storage : {CBackgroundImageSource::kStoreImage, CBackgroundImageSource::kStoreProxy})
    {
        CBackgroundImage image;
        image.SetImage(u"/p.png", BackgroundPicture(300, 150, CColor(10, 20, 30, 255)), storage);
        image.SetDelta(0.0, 0.125);
        kvtest::FileVersionScope version(KORVANTA7_0);
        Bytes bytes = StoreBytes([&](CArchive& ar) { image.Serialize(ar); });
        CBackgroundImage read;
        LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetStorage(), storage);
        EXPECT_EQ(read.GetWidth(), 300);
        EXPECT_EQ(read.GetHeight(), 150);
        EXPECT_EQ(read.GetDelta(), CVector3d(0, 0.125, 0));
        if (storage == CBackgroundImageSource::kStoreProxy)
        {
            EXPECT_EQ(read.GetDib(), nullptr);
            ASSERT_NE(read.GetProxyDib(), nullptr);
            EXPECT_EQ(read.GetProxyDib()->GetWidth(), 128);
            EXPECT_EQ(read.GetProxyDib()->GetHeight(), 64);
        }
        else
        {
            ASSERT_NE(read.GetDib(), nullptr);
            EXPECT_EQ(read.GetDib()->GetWidth(), 300);
            EXPECT_EQ(read.GetProxyDib(), nullptr);
        }
        EXPECT_EQ(read.CheckValidity(0, nullptr), 0);
    }
    // Version 6 keeps the whole image, and the size comes from it.
    CBackgroundImage image;
    image.SetImage(u"/p.png", BackgroundPicture(30, 15, CColor(10, 20, 30, 255)),
                   CBackgroundImageSource::kStoreImage);
    kvtest::FileVersionScope version(KORVANTA6_0);
    Bytes bytes = StoreBytes([&](CArchive& ar) { image.Serialize(ar); });
    CBackgroundImage read;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    ASSERT_NE(read.GetDib(), nullptr);
    EXPECT_EQ(read.GetWidth(), 30);
    EXPECT_EQ(read.GetHeight(), 15);
}

TEST_F(BackgroundImageTest, BrokenRecordsAreRefused)
{
    struct Case
    {
        const char* what;
        UINT schema;
        std::function<void(kvtest::ByteWriter&)> body;
        bool bFullImageMissing; // the record stores the full image but no picture: reported on the way
    };
    const Case cases[] = {
        {"truncated", 9, [](kvtest::ByteWriter& w) { WideString(w, u"/p").I32(1); }, false},
        {"lying point count", 1,
         [](kvtest::ByteWriter& w) { WideString(w, u"/p").U8(1).F64(1.0).U32(0x7FFFFFFF).Point(0, 0, 0); },
         false},
        {"lying pair count", 8,
         [](kvtest::ByteWriter& w)
         {
             WideString(w, u"/p").I32(1).Null().I32(1).I32(1).I32(0).I32(0);
             w.U8(1).F64(1.0).U32(0).Point(0, 0, 0).F64(0).I32(0).I32(0x10000000);
         },
         true},
        {"unknown schema", 10, [](kvtest::ByteWriter& w) { WideString(w, u"/p"); }, false},
    };
    for (const Case& c : cases)
    {
        BackgroundSchema schema(c.schema);
        kvtest::ByteWriter w = BackgroundRecordHead();
        c.body(w);
        CBackgroundImage image;
        bool bRefused = false;
        testing::internal::CaptureStderr();
        try
        {
            LoadBytes(w.Bytes(), [&](CArchive& ar) { image.Serialize(ar); });
        }
        catch (CArchiveException* e)
        {
            e->Delete();
            bRefused = true;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("`image_dib_ != NULL'") != std::string::npos,
                  c.bFullImageMissing)
            << c.what;
        EXPECT_TRUE(bRefused) << c.what;
    }
}

// A bitmap read without its picture, stored empty or as bytes that decode as nothing, in every place a
// background record keeps one: the background reads as one whose picture is missing, passes the check,
// and is saved and read again without a picture and without a failed check on the way.
TEST_F(BackgroundImageTest, BitmapsWithoutTheirPictureAreLeftOut)
{
    ReferencePath reference(u"/m.kvr");
    auto emptyBitmap = [](kvtest::ByteWriter& w) { w.U32(4).U32(0); }; // a PNG of no bytes
    auto undecodable = [](kvtest::ByteWriter& w) { w.U32(4).U32(8).Raw("notapng!", 8); };
    using Body = std::function<void(kvtest::ByteWriter&)>;
    struct Case
    {
        const char* what;
        UINT schema;
        int storage; // as stored; -1 for the schemas that store none
        Body bitmap;
        int width; // the size the record stores, kept without the picture
    };
    const Case cases[] = {
        {"full image, empty", 9, CBackgroundImageSource::kStoreImage, emptyBitmap, 40},
        {"full image, undecodable", 9, CBackgroundImageSource::kStoreImage, undecodable, 40},
        {"proxy, undecodable", 9, CBackgroundImageSource::kStoreProxy, undecodable, 40},
        {"schema 1 object, undecodable", 1, -1, undecodable, 0},
        {"schema 0 body in place, empty", 0, -1, emptyBitmap, 0},
        {"schema 0 body in place, undecodable", 0, -1, undecodable, 0},
    };
    for (const Case& c : cases)
    {
        kvtest::ByteWriter w = BackgroundRecordHead();
        WideString(w, u"/p.png");
        if (c.schema >= 2)
        {
            w.I32(c.storage).NewClass("CDib", 3);
            c.bitmap(w);
            w.I32(c.width).I32(30).I32(0).I32(0);
        }
        w.U8(1).F64(1.0).U32(0);
        if (c.schema >= 2)
            w.F64(0.0).F64(0.0).F64(0.0).F64(0.0);
        else if (c.schema == 1)
            c.bitmap(w.NewClass("CDib", 3));
        else
            c.bitmap(w.U8(1));
        w.I32(0x5EA1ED);
        CBackgroundImage image;
        LONG sentinel = 0;
        testing::internal::CaptureStderr();
        {
            BackgroundSchema schema(c.schema);
            LoadBytes(w.Bytes(),
                      [&](CArchive& ar)
                      {
                          image.Serialize(ar);
                          ar >> sentinel;
                      });
        }
        EXPECT_EQ(sentinel, 0x5EA1ED) << c.what;
        EXPECT_EQ(image.GetDib(), nullptr) << c.what;
        EXPECT_EQ(image.GetProxyDib(), nullptr) << c.what;
        EXPECT_EQ(image.GetStorage(), CBackgroundImageSource::kStoreProxy) << c.what;
        EXPECT_EQ(image.GetWidth(), c.width) << c.what;
        EXPECT_EQ(image.CheckValidity(0, nullptr), 0) << c.what;
        kvtest::FileVersionScope version(KORVANTA7_0);
        const Bytes stored = StoreBytes([&](CArchive& ar) { image.Serialize(ar); });
        CBackgroundImage read;
        LoadBytes(stored, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("failed assertion"), std::string::npos)
            << c.what;
        EXPECT_EQ(read.GetDib(), nullptr) << c.what;
        EXPECT_EQ(read.GetProxyDib(), nullptr) << c.what;
        EXPECT_EQ(read.GetWidth(), c.width) << c.what;
        EXPECT_EQ(read.CheckValidity(0, nullptr), 0) << c.what;
    }
}

TEST_F(BackgroundImageTest, ValidityRepairsOpacityAndReportsBadImages)
{
    ReferencePath reference(u"/m.kvr");
    kvtest::ByteWriter w = BackgroundRecordHead();
    WideString(w, u"/p").U8(1).F64(2.0).U32(0).Null();
    BackgroundSchema schema(1);
    CBackgroundImage image;
    LoadBytes(w.Bytes(), [&](CArchive& ar) { image.Serialize(ar); });
    const CString description = GetEntityDescription(&image);
    ClearMessageLog();
    EXPECT_EQ(image.CheckValidity(0, nullptr), 1);
    CString logged = GetMessageLog();
    EXPECT_EQ(logged, MessageText(23038u, static_cast<LPCTSTR>(description)));
    EXPECT_EQ(image.CheckValidity(1, nullptr), 0);
    EXPECT_EQ(image.GetOpacity(), 1.0);
    // Mode 2 does not look at the opacity.
    CBackgroundImage held;
    LoadBytes(w.Bytes(), [&](CArchive& ar) { held.Serialize(ar); });
    EXPECT_EQ(held.CheckValidity(2, nullptr), 0);

    CBackgroundImage empty;
    empty.SetDib(new CDib);
    ClearMessageLog();
    EXPECT_EQ(empty.CheckValidity(0, nullptr), 2);
    logged = GetMessageLog();
    EXPECT_EQ(logged, MessageText(23039u, static_cast<LPCTSTR>(GetEntityDescription(&empty))));
}

TEST_F(BackgroundImageTest, ViewportMappingShowsThePictureAsPlaced)
{
    struct Case
    {
        int width, height;
        double dx, dy, viewAspect;
        double scale, xCenter, yCenter;
    };
    const Case cases[] = {
        // A 4:3 image without offset fills the frame: scale 1, centre 0 in 16:9 and in 1:1.
        {400, 300, 0.0, 0.0, 16.0 / 9.0, 1.0, 0.0, 0.0},
        {400, 300, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0},
        // Frame 1.5 wide in a 2:1 viewport: the image (1 high in a frame 1 high) is centred a quarter
        // frame left, -0.25 in half viewport widths of 2: -0.25.
        {100, 100, 0.25, 0.0, 2.0, 1.0, -0.25, 0.0},
        // Frame 1 x 2 (aspect 0.5) in a square viewport: the image fills half the height, centred
        // a quarter down: -0.25 * 2 = -0.5.
        {100, 100, 0.0, 0.5, 1.0, 0.5, 0.0, -0.5},
        // Frame 3 x 1 in a square viewport (F > V, A > V): the image's width over F.
        {300, 100, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        CBackgroundImage image;
        image.SetDib(BackgroundPicture(c.width, c.height, CColor(0, 0, 0, 255)));
        image.SetDelta(c.dx, c.dy);
        double scale = 0, x = 0, y = 0;
        image.GetViewportMapping(c.viewAspect, &scale, &x, &y);
        EXPECT_NEAR(scale, c.scale, 1e-12) << c.width << " " << c.dx << " " << c.dy;
        EXPECT_NEAR(x, c.xCenter, 1e-12) << c.width << " " << c.dx << " " << c.dy;
        EXPECT_NEAR(y, c.yCenter, 1e-12) << c.width << " " << c.dx << " " << c.dy;
    }
    // The matrix puts the image centre at minus the offset, scaled to a frame of height 1.
    double m[16];
    CBackgroundImage::ComputeImageToFrameMatrix(2.0, -0.5, 0.5, m);
    const double s = 0.5;
    EXPECT_NEAR(m[12] + 1.0 * s, 0.5 * s, 1e-12);
    EXPECT_NEAR(m[13] + 0.5 * s, -0.5 * s, 1e-12);
}

TEST_F(BackgroundImageTest, AlphaByteFollowsOpacity)
{
    const std::pair<double, int> cases[] = {{0.01, 5}, {0.0, 5},  {0.5, 127},
                                            {0.02, 5}, {0.1, 25}, {1.0, 255}};
    for (auto [opacity, alpha] : cases)
    {
        CBackgroundImage image;
        image.SetOpacity(opacity);
        EXPECT_EQ(image.GetAlphaByte(), alpha) << opacity;
    }
}

TEST_F(BackgroundImageTest, DrawingExtentsWidenTheNarrowerSide)
{
    CViewDefinition definition;
    definition.SetViewportSize(800, 400); // aspect 2
    CBackgroundImage image;
    image.SetDib(BackgroundPicture(300, 100, CColor(0, 0, 0, 255))); // frame aspect 3
    double l, r, b, t;
    image.GetDrawingExtents(definition, &l, &r, &b, &t);
    EXPECT_NEAR(l, -1.5, 1e-12);
    EXPECT_NEAR(r, 1.5, 1e-12);
    EXPECT_NEAR(b, -0.75, 1e-12);
    EXPECT_NEAR(t, 0.75, 1e-12);
    image.SetDib(BackgroundPicture(100, 100, CColor(0, 0, 0, 255))); // frame aspect 1
    image.GetDrawingExtents(definition, &l, &r, &b, &t);
    EXPECT_NEAR(l, -1.0, 1e-12);
    EXPECT_NEAR(t, 0.5, 1e-12);
}

class BackgroundImageDrawTest : public BackgroundImageTest
{
protected:
    bool Ready()
    {
        if (!m_view.IsReady())
            return false;
        EXPECT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        m_definition.SetViewportSize(800, 600);
        m_view.answers.pViewDefinition = &m_definition;
        m_view.answers.pRenderingOptions = m_pModel->GetRenderingOptions();
        return true;
    }
    // The columns of a row whose pixel passes the test.
    std::vector<int> Columns(int y, const std::function<bool(CColor)>& test)
    {
        std::vector<int> columns;
        for (int x = 0; x < 800; ++x)
            if (test(m_view.ReadPixel(x, y)))
                columns.push_back(x);
        return columns;
    }

    kvtest::GLTestView m_view{800, 600};
    CViewDefinition m_definition;
};

const CColor kBackgroundWhite(255, 255, 255, 255);

bool IsOutlineRed(CColor c)
{
    return c.GetRed() > 200 && c.GetGreen() > 100 && c.GetGreen() < 160 && c.GetBlue() > 100 &&
           c.GetBlue() < 160;
}

bool IsOutlineGreen(CColor c)
{
    return c.GetGreen() > 200 && c.GetRed() > 100 && c.GetRed() < 160 && c.GetBlue() > 100 &&
           c.GetBlue() < 160;
}

// A square picture in a 4:3 view: the frame is the image, drawn from x = -1/2 to 1/2 of a view
// 4/3 wide, so pixels 100 to 699 across; the red outline runs along its sides.
TEST_F(BackgroundImageDrawTest, PictureFillsItsFrameWithTheRedOutline)
{
    if (!Ready())
        GTEST_SKIP() << m_view.Why();
    CBackgroundImage image;
    image.SetDib(BackgroundPicture(64, 64, CColor(0, 0, 255, 255)));
    m_view.BeginFrame(kBackgroundWhite);
    image.Draw(&m_view);
    EXPECT_EQ(m_view.ReadPixel(50, 300), kBackgroundWhite);
    EXPECT_EQ(m_view.ReadPixel(750, 300), kBackgroundWhite);
    EXPECT_EQ(m_view.ReadPixel(400, 300), CColor(0, 0, 255, 255));
    EXPECT_EQ(m_view.ReadPixel(105, 300), CColor(0, 0, 255, 255));
    EXPECT_EQ(m_view.ReadPixel(694, 300), CColor(0, 0, 255, 255));
    // Half-transparent red over white outside the picture, right at its sides.
    std::vector<int> red = Columns(300, IsOutlineRed);
    ASSERT_FALSE(red.empty());
    EXPECT_NEAR(red.front(), 99, 1);
    EXPECT_NEAR(red.back(), 700, 1);
    EXPECT_TRUE(Columns(300, IsOutlineGreen).empty());

    // Under fog, or hidden, nothing at all.
    int l, t, r, b;
    m_pModel->GetRenderingOptions()->SetDisplayFog(true);
    m_view.BeginFrame(kBackgroundWhite);
    image.Draw(&m_view);
    EXPECT_FALSE(m_view.InkBox(kBackgroundWhite, l, t, r, b));
    m_pModel->GetRenderingOptions()->SetDisplayFog(false);
    image.SetVisible(false);
    m_view.BeginFrame(kBackgroundWhite);
    image.Draw(&m_view);
    EXPECT_FALSE(m_view.InkBox(kBackgroundWhite, l, t, r, b));
}

// Offset (1/4, 0) of a square picture: frame 1.5 x 1 in a 4:3 view, so the view spans x -0.75 to
// 0.75 and y -0.5625 to 0.5625. The image runs from x -0.75 to 0.25 (pixels 0 to 533), the green
// image outline inside the red frame outline, whose top lies at y 0.5 (row 33).
TEST_F(BackgroundImageDrawTest, AnOffsetAddsTheGreenImageOutline)
{
    if (!Ready())
        GTEST_SKIP() << m_view.Why();
    CBackgroundImage image;
    image.SetDib(BackgroundPicture(64, 64, CColor(0, 0, 0, 255)));
    image.SetDelta(0.25, 0.0);
    m_view.BeginFrame(kBackgroundWhite);
    image.Draw(&m_view);
    auto toColumn = [](double x) { return (x + 0.75) / 1.5 * 800.0; };
    auto toRow = [](double y) { return (0.5625 - y) / 1.125 * 600.0; };
    std::vector<int> green = Columns(300, IsOutlineGreen);
    ASSERT_FALSE(green.empty());
    EXPECT_NEAR(green.back(), toColumn(0.25), 1.5);
    EXPECT_EQ(m_view.ReadPixel(200, 300), CColor(0, 0, 0, 255));
    EXPECT_EQ(m_view.ReadPixel(650, 300), kBackgroundWhite);
    // The frame's top edge, red over white right of the image.
    int row = -1;
    for (int y = 0; y < 100 && row < 0; ++y)
        if (IsOutlineRed(m_view.ReadPixel(650, y)))
            row = y;
    EXPECT_NEAR(row, toRow(0.5), 1.5);
}

// Only the proxy loaded: the picture comes from it and a red notice spans the middle half of the view.
TEST_F(BackgroundImageDrawTest, AProxyAloneShowsTheNotice)
{
    if (!Ready())
        GTEST_SKIP() << m_view.Why();
    CBackgroundImage image;
    image.SetImage(u"/p.png", BackgroundPicture(400, 300, CColor(0, 255, 0, 255)),
                   CBackgroundImageSource::kStoreProxy);
    image.SetDib(nullptr);
    ASSERT_NE(image.GetProxyDib(), nullptr);
    m_view.BeginFrame(kBackgroundWhite);
    image.Draw(&m_view);
    EXPECT_EQ(m_view.ReadPixel(20, 20), CColor(0, 255, 0, 255));
    // Red text ink in the middle, from a quarter to three quarters of the width.
    int first = 800, last = -1;
    for (int y = 200; y < 300; ++y)
        for (int x = 0; x < 800; ++x)
        {
            CColor c = m_view.ReadPixel(x, y);
            if (c.GetRed() > 150 && c.GetGreen() < 100)
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    ASSERT_LT(first, last);
    EXPECT_NEAR(first, 200, 20);
    EXPECT_NEAR(last, 600, 30);
    EXPECT_EQ(m_view.ReadPixel(100, 150), CColor(0, 255, 0, 255));
}

// A record read with its size but without image or proxy (its file was missing): the outlines and
// the notice show where the picture would be, and nothing else.
TEST_F(BackgroundImageDrawTest, WithoutAnyImageOnlyOutlinesAndNoticeShow)
{
    if (!Ready())
        GTEST_SKIP() << m_view.Why();
    kvtest::ByteWriter w = BackgroundRecordHead();
    WideString(w, u"/gone.jpg")
        .I32(CBackgroundImageSource::kStoreProxy)
        .Null()
        .I32(300)
        .I32(300)
        .I32(0)
        .I32(0);
    w.U8(1).F64(1.0).U32(0).Point(0, 0, 0).F64(0.0);
    BackgroundSchema schema(9);
    CBackgroundImage image;
    LoadBytes(w.Bytes(), [&](CArchive& ar) { image.Serialize(ar); });
    ASSERT_EQ(image.GetDib(), nullptr);
    ASSERT_EQ(image.GetProxyDib(), nullptr);
    m_view.BeginFrame(kBackgroundWhite);
    image.Draw(&m_view);
    EXPECT_EQ(m_view.ReadPixel(150, 100), kBackgroundWhite);
    EXPECT_EQ(m_view.ReadPixel(50, 300), kBackgroundWhite);
    // The two sides of the frame, each two pixels wide, and nothing between them.
    std::vector<int> red = Columns(100, IsOutlineRed);
    ASSERT_FALSE(red.empty());
    EXPECT_NEAR(red.front(), 99, 1);
    EXPECT_NEAR(red.back(), 700, 1);
    EXPECT_LE(red.size(), 4u);
    int inked = 0;
    for (int y = 250; y < 300; ++y)
        for (int x = 200; x < 600; ++x)
            if (m_view.ReadPixel(x, y).GetRed() > 200 && m_view.ReadPixel(x, y).GetGreen() < 100)
                ++inked;
    EXPECT_GT(inked, 100);
}
