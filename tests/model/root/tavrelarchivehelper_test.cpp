/*
 * Checks the stored form of styles, edge settings and single values byte by byte, and then by
 * reading it back. RecordBytes builds a record field by field and ByteCursor walks stored bytes
 * against it, so a change in field order, width or class tag shows up at a byte position. Styles
 * are stored under a file version set by StyleFileVersion, because that version decides whether
 * they get any bytes at all. Records of older versions are built by hand and only read. Damaged
 * ones have to end in an archive exception.
 */
#include "model/root/tavrelarchivehelper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/color.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "model/materials/dib.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarklist.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "xml/Variant.h"

using tavrel::NPREdge;
using tavrel::Style;
using tavrel::Variant;

namespace
{

// The bytes of a record, put together field by field from the record layout.
class RecordBytes
{
public:
    // The number methods append the value's own memory, so the bytes are in the order of the
    // machine, low byte first on a little-endian one. They return the object, so a record can be
    // written as one chain in field order.
    RecordBytes& Long(int32_t v) { return Raw(&v, 4); }
    RecordBytes& Word(uint16_t v) { return Raw(&v, 2); }
    RecordBytes& Byte(uint8_t v) { return Raw(&v, 1); }
    RecordBytes& Double(double v) { return Raw(&v, 8); }
    RecordBytes& Float(float v) { return Raw(&v, 4); }
    // The archive string: the 16-bit marker, a one-byte length, the UTF-16 code units.
    RecordBytes& String(const std::u16string& s)
    {
        // The byte and the word come out as FF FE FF. The length counts UTF-16 units and not
        // bytes: Ink gives 3, followed by 6 bytes. One length byte is enough for texts of fewer
        // than 255 units.
        Byte(0xFF).Word(0xFFFE).Byte(static_cast<uint8_t>(s.size()));
        return Raw(s.data(), s.size() * 2);
    }
    // A class met for the first time: the new-class tag, its schema and its name.
    RecordBytes& NewClass(uint16_t schema, const std::string& name)
    {
        // The name is in 8-bit characters with its length in front and no terminator: CDib at
        // schema 3 gives FF FF, 03 00, 04 00 and four letters.
        Word(0xFFFF).Word(schema).Word(static_cast<uint16_t>(name.size()));
        return Raw(name.data(), name.size());
    }
    RecordBytes& Raw(const void* p, size_t n)
    {
        auto* b = static_cast<const BYTE*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    Bytes bytes;
};

// Walks stored bytes against expectations.
class ByteCursor
{
public:
    explicit ByteCursor(const Bytes& bytes) : m_bytes(bytes) {}
    // Whether the next bytes are these; moves past them.
    ::testing::AssertionResult Next(const RecordBytes& expected, const char* what)
    {
        const Bytes& e = expected.bytes;
        // The size is compared first, as std::equal would read past the end of short data. On a
        // mismatch the position stays where it was, so the message names the start of the group of
        // fields and not the first byte that differs.
        if (m_at + e.size() > m_bytes.size() || !std::equal(e.begin(), e.end(), m_bytes.begin() + m_at))
            return ::testing::AssertionFailure() << what << " differs at byte " << m_at;
        m_at += e.size();
        return ::testing::AssertionSuccess();
    }
    // A stored bitmap body (format, length, encoded bytes, a JPEG's quality), decoded.
    CDib* DibBody()
    {
        // Format and length take four bytes each and the encoded image starts at the eighth. The
        // caller deletes the image returned.
        uint32_t format = 0, length = 0;
        std::memcpy(&format, &m_bytes[m_at], 4);
        std::memcpy(&length, &m_bytes[m_at + 4], 4);
        auto* pDib = new CDib;
        EXPECT_TRUE(pDib->LoadFromMemory(length, &m_bytes[m_at + 8]));
        // Steps over the four extra bytes of format 1, so that the next comparison starts on the
        // next record: an image of 500 bytes moves the cursor by 512 in format 1 and by 508 in
        // another.
        m_at += 8 + length + (format == 1 ? 4 : 0);
        return pDib;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    // A reference and not a copy: the bytes must outlive the cursor and stay unchanged while it
    // walks them.
    const Bytes& m_bytes;
    size_t m_at = 0;
};

// Sets the static file version for one scope. The destructor puts the earlier one back, also when
// a failed ASSERT leaves the test early, so later tests are not run under a version left over from
// this one.
class StyleFileVersion
{
public:
    explicit StyleFileVersion(int version) : m_saved(CVersionInfo::GetFileVersion())
    {
        CVersionInfo::SetFileVersion(version);
    }
    ~StyleFileVersion() { CVersionInfo::SetFileVersion(m_saved); }

private:
    int m_saved;
};

// A white alpha mask of one coverage.
CDib* StrokeMask(int w, int h, unsigned char alpha)
{
    // Starts with all bytes at 255 and then sets each fourth one from index 3, so the colour stays
    // white and the alpha alone carries the stroke.
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 255);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = alpha;
    auto* pDib = new CDib;
    pDib->Create(w, h, 32, pixels.data(), 1.0);
    return pDib;
}

// Green, blue and alpha stay at 255 and only the first byte of each pixel is set, which gives
// different marks different pictures.
CDib* Opaque(int w, int h, unsigned char red)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 255);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = red;
    auto* pDib = new CDib;
    pDib->Create(w, h, 32, pixels.data(), 1.0);
    return pDib;
}

// Stroke settings of two prototypes by three lengths, image i with alpha 255 - 40 i.
NPREdge* TwoByThree()
{
    auto* pEdge = new NPREdge;
    pEdge->SetWidth(10);
    pEdge->SetUseHalo(false);
    pEdge->SetHaloLength(4);
    pEdge->SetNumProtos(2);
    pEdge->SetLengths({32, 64, 128});
    pEdge->SetDropoutLength(0.02);
    pEdge->SetFadeFactor(2.0);
    std::vector<CDib*> images;
    // Two prototypes by three lengths take 2 * 3 = 6 images, with the alphas 255, 215, 175, 135,
    // 95 and 55. The steps of 40 are far wider than the tolerance of 3 in the checks, so two
    // pictures that changed places are noticed.
    for (int i = 0; i < 6; ++i)
        images.push_back(StrokeMask(8, 4, static_cast<unsigned char>(255 - 40 * i)));
    pEdge->SetStrokeImages(images);
    return pEdge;
}

// The alpha of the first pixel.
int FirstAlpha(const CDib* pDib)
{
    // Index 3 is the alpha only where a pixel has four bytes.
    return pDib->GetPixelData()[3];
}

int FirstRed(const CDib* pDib)
{
    return pDib->GetPixelData()[0];
}

class TavrelArchiveTest : public UnrecordedModelTest
{
protected:
    CWatermark* Mark(const char16_t* name, bool bBackground, unsigned char red)
    {
        auto* pMark = new CWatermark(name);
        pMark->SetDib(Opaque(4, 4, red));
        pMark->SetFileInfo(u"m.png", true, CTime(100));
        pMark->SetBackground(bBackground);
        return pMark;
    }

    // Reads a style record from the bytes; answers whether the stream ended exactly after it.
    bool LoadStyle(const Bytes& bytes, Style& style)
    {
        bool atEnd = false;
        LoadBytes(bytes,
                  [&](CArchive& ar)
                  {
                      SerializeStyle(ar, style);
                      // Asked while the archive is still open. Bytes left over mean that a field
                      // was read too short or not at all, which in a model file would put all that
                      // follows out of step.
                      atEnd = ar.GetBytesLeft() == 0;
                  });
        return atEnd;
    }
};

} // namespace

TEST_F(TavrelArchiveTest, StyleRecordHasTheBytesOfItsLayoutAndReadsBackEqual)
{
    Style style;
    style.SetName(ustring("Ink"));
    style.SetDescription(ustring("Pen"));
    // The items are set with 4000 ahead of 1000, but the record below has them by rising id: 1000,
    // 1013, 4000, 5001.
    style.SetItem(4000, Variant(tavrel::utils::CColor(10, 20, 30, 255)));
    style.SetItem(1000, Variant(1));
    style.SetItem(1013, Variant(TwoByThree()));
    CWatermark* pPaper = Mark(u"Paper", true, 50);
    CWatermark* pStamp = Mark(u"Stamp", false, 90);
    // The null between the marks is a divider. It counts as an entry and has to keep its place
    // through storing and reading.
    style.SetItem(5001, Variant(new CWatermarkList(std::vector<CWatermark*>{pPaper, nullptr, pStamp})));

    Bytes stored;
    {
        StyleFileVersion version(KORVANTA7_0);
        stored = StoreBytes([&](CArchive& ar) { SerializeStyle(ar, style); });
    }

    ByteCursor cursor(stored);
    RecordBytes head;
    // Record version 3, the two texts and the count of 4 items. Each item begins with its id; the
    // value of item 1000 then has its own version 1, the kind 4 for an int, and the number 1.
    head.Long(3).String(u"Ink").String(u"Pen").Long(4);
    head.Long(1000).Long(1).Long(4).Long(1);
    // The edge settings follow their id directly, without the version and kind of a plain value:
    // version 2, dropout, fade, width 10, no halo, halo length 4 and 2 prototypes. The next line
    // has the 3 lengths behind their count, then the number of pictures.
    head.Long(1013).Long(2).Double(0.02).Double(2.0).Long(10).Byte(0).Long(4).Long(2);
    head.Long(3).Long(32).Long(64).Long(128).Long(6);
    ASSERT_TRUE(cursor.Next(head, "head, item 1000 and the edge settings"));
    // Six pictures, length-major, as opaque grey: grey is 255 minus the stroke's alpha.
    for (int i = 0; i < 6; ++i)
    {
        // Only the first picture spells out its class. The archive numbers classes and objects
        // together from 1 as it meets them, so CDib is 1 and the later pictures refer to it as
        // 0x8000 + 1.
        RecordBytes tag;
        if (i == 0)
            tag.NewClass(3, "CDib");
        else
            tag.Word(0x8001);
        ASSERT_TRUE(cursor.Next(tag, "stroke picture class"));
        CDib* pGrey = cursor.DibBody();
        EXPECT_EQ(pGrey->GetWidth(), 8);
        EXPECT_EQ(pGrey->GetHeight(), 4);
        // The last picture had alpha 255 - 200 = 55, so its grey is 255 - 55 = 200. The tolerance
        // of 3 leaves room for the encoding.
        EXPECT_NEAR(FirstRed(pGrey), 40 * i, 3) << i;
        EXPECT_EQ(FirstAlpha(pGrey), 255) << i;
        delete pGrey;
    }
    RecordBytes colour;
    // The colour is packed with red in the lowest byte: 10, 20, 30 and 255 are 0A, 14, 1E and FF,
    // which read from the top make 0xFF1E140A. Kind 5 is the long.
    colour.Long(4000).Long(1).Long(5).Long(static_cast<int32_t>(0xFF1E140A));
    // The watermark list has no version or kind either: its count follows the id, and the 3
    // includes the divider.
    colour.Long(5001).Long(3);
    ASSERT_TRUE(cursor.Next(colour, "item 4000 and the watermark count"));
    // The two screen images with the divider between them, as the archive's objects: the entity's
    // null attribute link, then the screen image's own fields and its picture.
    struct Entry
    {
        CWatermark* pMark;
        std::u16string name;
        bool bBackground;
    };
    const Entry entries[] = {{pPaper, u"Paper", true}, {nullptr, u"", false}, {pStamp, u"Stamp", false}};
    for (const Entry& e : entries)
    {
        RecordBytes record;
        if (e.pMark == nullptr)
        {
            // A null object is one zero word with nothing behind it.
            record.Word(0);
            ASSERT_TRUE(cursor.Next(record, "divider"));
            continue;
        }
        // CDib took number 1 and its six pictures took 2 to 7, so the class CWatermark gets 8 and
        // the second mark refers to it as 0x8008. One stroke picture more or less would shift this
        // tag.
        if (e.pMark == pPaper)
            record.NewClass(1, "CWatermark");
        else
            record.Word(0x8008);
        record.Word(0).Byte(1).String(u"m.png").Long(100).Long(e.pMark->GetPosition());
        record.Byte(0).Byte(1).Byte(0).Byte(e.bBackground ? 1 : 0).Byte(0);
        // The picture's tag refers back to class 1 even in the first mark, because CDib was
        // already met among the strokes.
        record.Double(1.0).Double(0.5).String(e.name).Word(0x8001);
        ASSERT_TRUE(cursor.Next(record, "screen image"));
        delete cursor.DibBody();
    }
    EXPECT_TRUE(cursor.AtEnd());

    Style read;
    // An item is set and cleared again before the read, so the comparison also covers a style
    // object that was in use before.
    read.SetItem(7000, Variant(3));
    read.ClearItems(0);
    EXPECT_TRUE(LoadStyle(stored, read));
    EXPECT_TRUE(read == style);
    NPREdge* pEdge = tavrel::GetStyleNPREdge(&read);
    ASSERT_NE(pEdge, nullptr);
    ASSERT_EQ(pEdge->GetStrokeImageCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        // White alpha masks again.
        EXPECT_EQ(FirstRed(pEdge->GetStrokeImage(i)), 255) << i;
        // Reading turns the grey back into coverage: grey 200 becomes alpha 55 on white, within
        // the same tolerance.
        EXPECT_NEAR(FirstAlpha(pEdge->GetStrokeImage(i)), 255 - 40 * i, 3) << i;
    }
    // The written settings are untouched by the trip through grey.
    EXPECT_EQ(FirstAlpha(tavrel::GetStyleNPREdge(&style)->GetStrokeImage(0)), 255);
    EXPECT_EQ(FirstRed(tavrel::GetStyleNPREdge(&style)->GetStrokeImage(5)), 255);
    CWatermarkList* pList = tavrel::GetStyleWatermarkList(&read);
    ASSERT_EQ(pList->GetCount(), 3);
    EXPECT_EQ(pList->GetAt(1), nullptr);
    // The one reference is the list's, so the reader has kept none that would hold the mark alive
    // after the list lets go of it.
    EXPECT_EQ(pList->GetAt(2)->GetRefCount(), 1u);
}

TEST_F(TavrelArchiveTest, OlderFileVersionsGetNoStyleBytes)
{
    Style style;
    style.SetName(ustring("S"));
    style.SetItem(1000, Variant(1));
    NPREdge edge;
    Variant value(2.5);
    for (int version : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        StyleFileVersion scoped(version);
        // Style bytes begin with version 6. For the versions below it the three writers must add
        // nothing at all, not even a record version.
        const bool writes = version >= KORVANTA6_0;
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { SerializeStyle(ar, style); }).empty(), !writes) << version;
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { SerializeNPREdge(ar, edge); }).empty(), !writes) << version;
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { SerializeVariant(ar, value); }).empty(), !writes) << version;
    }
}

TEST_F(TavrelArchiveTest, LegacyEdgeRecordsGiveFractionsOfTheNominalDiagonal)
{
    struct Case
    {
        const char* what;
        RecordBytes record;
        double dropout, fade;
    };
    std::vector<Case> cases;
    // Version 1 holds pixels. That 22 pixels read as 0.01 puts the nominal diagonal at 2200, and
    // the fade is a ratio to the dropout, 33 / 22 = 1.5. In the next case 4400 pixels would be
    // twice the diagonal, so the default 0.01, or 22 pixels, takes its place and the fade becomes
    // 8800 / 22 = 400.
    cases.push_back({"version 1 pixels", RecordBytes().Long(1).Long(22).Long(33), 0.01, 1.5});
    // A dropout beyond the diagonal is refused; the fade then counts against the default dropout.
    cases.push_back({"version 1 dropout too long", RecordBytes().Long(1).Long(4400).Long(8800), 0.01, 400.0});
    cases.push_back({"version 2 fractions", RecordBytes().Long(2).Double(0.5).Double(3.0), 0.5, 3.0});
    // Neither 1.5 as a dropout nor 0.5 as a fade is accepted, and both fall back to the defaults
    // 0.01 and 1.5.
    cases.push_back({"version 2 out of range", RecordBytes().Long(2).Double(1.5).Double(0.5), 0.01, 1.5});
    for (Case& c : cases)
    {
        // The same tail for each case: width 7, halo on, halo length 5, one prototype, one length
        // of 100 and no pictures. A head read at the wrong size would shift these values and fail
        // the checks on them.
        c.record.Long(7).Byte(1).Long(5).Long(1).Long(1).Long(100).Long(0);
        NPREdge edge;
        bool atEnd = false;
        LoadBytes(c.record.bytes,
                  [&](CArchive& ar)
                  {
                      SerializeNPREdge(ar, edge);
                      atEnd = ar.GetBytesLeft() == 0;
                  });
        EXPECT_TRUE(atEnd) << c.what;
        EXPECT_NEAR(edge.GetDropoutLength(), c.dropout, 1e-12) << c.what;
        EXPECT_NEAR(edge.GetFadeFactor(), c.fade, 1e-12) << c.what;
        EXPECT_EQ(edge.GetWidth(), 7) << c.what;
        EXPECT_TRUE(edge.GetUseHalo()) << c.what;
        EXPECT_EQ(edge.GetHaloLength(), 5) << c.what;
        EXPECT_EQ(edge.GetLengths(), std::vector<int>{100}) << c.what;
    }
}

TEST_F(TavrelArchiveTest, OlderStyleRecordsStayInStep)
{
    // Version 2: item 5001 carries nothing, the next item's id follows at once.
    RecordBytes v2;
    // The count is 3 although item 5001 has no body: its id alone counts as an item. A reader that
    // looked for a list there would take the id 7000 for its count.
    v2.Long(2).String(u"Old").String(u"").Long(3).Long(1000).Long(1).Long(4).Long(2).Long(5001);
    v2.Long(7000).Long(1).Long(5).Long(255);
    Style style;
    EXPECT_TRUE(LoadStyle(v2.bytes, style));
    EXPECT_EQ(style.GetName(), ustring("Old"));
    EXPECT_FALSE(style.HasItem(5001));
    EXPECT_EQ(style.GetItem(1000), Variant(2));
    // Kind 5 reads as a long, so the expected value is 255L; kind 4 above reads as an int.
    EXPECT_EQ(style.GetItem(7000), Variant(255L));

    // Version 1 with a thumbnail body, and without one.
    Bytes jpeg = ReadFixture("dib_schema3_jpeg.bin");
    RecordBytes v1;
    // In version 1 a byte after the description tells whether a thumbnail follows. Here it is 1,
    // so the image comes next and the item count only after it.
    v1.Long(1)
        .String(u"Thumb")
        .String(u"d")
        .Byte(1)
        .Raw(jpeg.data(), jpeg.size())
        .Long(1)
        .Long(2001)
        .Long(1)
        .Long(4)
        .Long(1);
    Style withThumbnail;
    {
        // CDib is read at schema 3 while the scope lasts, and the scope ends before the checks.
        kvtest::SchemaScope schemas({{RUNTIME_CLASS(CDib), 3u}});
        EXPECT_TRUE(LoadStyle(v1.bytes, withThumbnail));
    }
    ASSERT_NE(withThumbnail.GetThumbnailImage(), nullptr);
    EXPECT_EQ(withThumbnail.GetItem(2001), Variant(1));
    RecordBytes v1bare;
    // With the byte at 0 there is no image, and the item count follows at once.
    v1bare.Long(1).String(u"Bare").String(u"").Byte(0).Long(0);
    Style bare;
    EXPECT_TRUE(LoadStyle(v1bare.bytes, bare));
    EXPECT_EQ(bare.GetThumbnail(), nullptr);
    // Version 3 has no thumbnail field: the byte after the description is the count.
    RecordBytes v3;
    // A reader that still looked for the thumbnail byte would use up one byte of the four-byte
    // count and run out of data on the other three.
    v3.Long(3).String(u"New").String(u"").Long(0);
    Style fresh;
    EXPECT_TRUE(LoadStyle(v3.bytes, fresh));
}

TEST_F(TavrelArchiveTest, ValuesOfEveryKindTravelAndTheRestKeepTheStreamInStep)
{
    tavrel::geometry::CTransformation move = tavrel::geometry::CTransformation::Scaling(2.0);
    // Negative numbers among the integer kinds show a sign lost on the way, and the empty value
    // stands at the end.
    const Variant values[] = {Variant(true),
                              Variant(static_cast<char>(-5)),
                              Variant(static_cast<short>(-300)),
                              Variant(123456),
                              Variant(-7L),
                              Variant(1.5f),
                              Variant(-2.25),
                              Variant(tavrel::geometry::CPoint3d(1, 2, 3)),
                              Variant(tavrel::geometry::CVector3d(0, -4, 8)),
                              Variant(tavrel::geometry::CUnitVector3d(0, 0, 1)),
                              Variant(move),
                              Variant()};
    StyleFileVersion version(KORVANTA7_0);
    for (const Variant& value : values)
    {
        // SerializeVariant both stores and reads, so it takes a reference it may change, and the
        // constant value has to be copied first.
        Variant copy(value);
        Bytes stored = StoreBytes(
            [&](CArchive& ar)
            {
                SerializeVariant(ar, copy);
                // A value body read too long or too short would make the number behind it come out
                // as something other than 77.
                ar << static_cast<LONG>(77);
            });
        // Starts as an int, so the type check also shows that reading an empty value replaces what
        // was there.
        Variant read(3);
        LONG sentinel = 0;
        LoadBytes(stored,
                  [&](CArchive& ar)
                  {
                      SerializeVariant(ar, read);
                      ar >> sentinel;
                  });
        EXPECT_EQ(read.GetType(), value.GetType()) << value.GetType();
        if (value.GetType() != Variant::kVTypeEmpty)
        {
            EXPECT_TRUE(read == value) << value.GetType();
        }
        EXPECT_EQ(sentinel, 77) << value.GetType();
    }
    Variant time;
    time.SetTime(1600000000);
    Bytes stored = StoreBytes([&](CArchive& ar) { SerializeVariant(ar, time); });
    // Version 1, kind 14 and the seconds in four bytes, 12 bytes in all.
    EXPECT_EQ(stored, RecordBytes().Long(1).Long(14).Long(1600000000).bytes);

    // Text and objects have no value body: written as version and kind, read as nothing.
    const Variant bodiless[] = {Variant(ustring("text")), Variant(new NPREdge)};
    for (const Variant& value : bodiless)
    {
        Variant copy(value);
        Bytes written;
        std::string printed =
            CapturedOutput([&] { written = StoreBytes([&](CArchive& ar) { SerializeVariant(ar, copy); }); });
        EXPECT_EQ(written, RecordBytes().Long(1).Long(static_cast<int32_t>(value.GetType())).bytes);
        // The writer reports that a value was left out. Reading the same eight bytes back is
        // silent and replaces the int that was there with an empty value.
        EXPECT_NE(printed.find("model/tavrelarchivehelper:"), std::string::npos) << printed;
        Variant read(1);
        printed =
            CapturedOutput([&] { LoadBytes(written, [&](CArchive& ar) { SerializeVariant(ar, read); }); });
        EXPECT_EQ(read.GetType(), Variant::kVTypeEmpty);
        EXPECT_EQ(printed, "");
    }
    // A kind no writer gives leaves nothing to find what follows by: the record is damaged, and the
    // reader says so through the archive's error rather than a failed assertion.
    for (const int32_t kind : {15, 99, -1})
    {
        SCOPED_TRACE(kind);
        Variant read(1);
        bool bRefused = false;
        const std::string printed = CapturedOutput(
            [&]
            {
                try
                {
                    // The 7 behind the kind gives the record bytes that could pass for a body, so
                    // the refusal comes from the kind and not from the end of the data. The cause
                    // checked below, badSchema, says the same.
                    LoadBytes(RecordBytes().Long(1).Long(kind).Long(7).bytes,
                              [&](CArchive& ar) { SerializeVariant(ar, read); });
                }
                catch (CArchiveException* e)
                {
                    bRefused = e->m_cause == CArchiveException::badSchema;
                    // The exception is caught by pointer, and Delete is how its catcher frees it.
                    e->Delete();
                }
            });
        EXPECT_TRUE(bRefused);
        EXPECT_EQ(printed, "");
    }
}

TEST_F(TavrelArchiveTest, ItemsWithoutARecordFormAreLeftOutSoTheFileReadsBack)
{
    // An object under another id and a plain value under the ids of objects have no form.
    Style style;
    style.SetItem(1000, Variant(2));
    style.SetItem(1013, Variant(4));
    style.SetItem(5001, Variant(true));
    style.SetItem(9000, Variant(new NPREdge));
    style.SetItem(7000, Variant(8));
    Bytes stored;
    {
        StyleFileVersion version(KORVANTA7_0);
        stored = StoreBytes([&](CArchive& ar) { SerializeStyle(ar, style); });
    }
    RecordBytes expected;
    // The count is 2 although five items were set: it has to match the items really written, or
    // the reader would go on looking for three more behind the last one.
    expected.Long(3).String(u"").String(u"").Long(2).Long(1000).Long(1).Long(4).Long(2);
    expected.Long(7000).Long(1).Long(4).Long(8);
    EXPECT_EQ(stored, expected.bytes);

    // Edge settings with fewer pictures than prototypes times lengths write the pictures they have.
    auto* pEdge = new NPREdge;
    pEdge->SetNumProtos(2);
    pEdge->SetLengths({16, 32});
    // One picture where 2 prototypes by 2 lengths would make 4.
    pEdge->SetStrokeImages({StrokeMask(4, 2, 200)});
    Style partial;
    partial.SetItem(1013, Variant(pEdge));
    // This item comes after the edge settings in the record, so reading its 6 shows that the
    // reader went on at the right byte after the single picture.
    partial.SetItem(4000, Variant(6));
    {
        StyleFileVersion version(KORVANTA7_0);
        stored = StoreBytes([&](CArchive& ar) { SerializeStyle(ar, partial); });
    }
    Style read;
    EXPECT_TRUE(LoadStyle(stored, read));
    EXPECT_EQ(tavrel::GetStyleNPREdge(&read)->GetStrokeImageCount(), 1);
    EXPECT_EQ(read.GetItem(4000), Variant(6));
    EXPECT_TRUE(read == partial);
}

TEST_F(TavrelArchiveTest, LyingCountsAreRefusedBeforeAnythingIsRead)
{
    struct Case
    {
        const char* what;
        RecordBytes record;
    };
    std::vector<Case> cases;
    cases.push_back({"negative item count", RecordBytes().Long(3).String(u"").String(u"").Long(-1)});
    // Nothing follows the count. A reader that believed it would make room for 2147483647 items or
    // loop until the data ran out.
    cases.push_back({"huge item count", RecordBytes().Long(3).String(u"").String(u"").Long(0x7FFFFFFF)});
    // A count of 0x40000000 times four bytes is 2 to the 32nd, which wraps to 0 in 32-bit
    // arithmetic, so a size check made that way would let it pass.
    cases.push_back({"huge watermark count",
                     RecordBytes().Long(3).String(u"").String(u"").Long(1).Long(5001).Long(0x40000000)});
    // The fields ahead of the length count are ordinary ones, so the reading gets as far as the
    // count inside the edge settings.
    cases.push_back({"huge length count", RecordBytes()
                                              .Long(3)
                                              .String(u"")
                                              .String(u"")
                                              .Long(1)
                                              .Long(1013)
                                              .Long(2)
                                              .Double(0.1)
                                              .Double(2)
                                              .Long(1)
                                              .Byte(0)
                                              .Long(1)
                                              .Long(1)
                                              .Long(0x20000000)});
    // A length count of 0 puts the image count of -3 directly behind it.
    cases.push_back({"negative image count", RecordBytes()
                                                 .Long(3)
                                                 .String(u"")
                                                 .String(u"")
                                                 .Long(1)
                                                 .Long(1013)
                                                 .Long(2)
                                                 .Double(0.1)
                                                 .Double(2)
                                                 .Long(1)
                                                 .Byte(0)
                                                 .Long(1)
                                                 .Long(1)
                                                 .Long(0)
                                                 .Long(-3)});
    // The number stands where the description belongs. Its first byte is read as a length of 1 and
    // its second as that one character, which leaves two bytes for an item count of four.
    cases.push_back({"truncated", RecordBytes().Long(3).String(u"Name").Long(1)});
    for (Case& c : cases)
    {
        Style style;
        bool refused = false;
        // Only an archive exception counts as a refusal; one of another type is not caught here
        // and fails the test.
        try
        {
            LoadBytes(c.record.bytes, [&](CArchive& ar) { SerializeStyle(ar, style); });
        }
        catch (CArchiveException* e)
        {
            refused = true;
            e->Delete();
        }
        EXPECT_TRUE(refused) << c.what;
    }
}
