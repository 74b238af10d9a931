#include "foundation/carchiverecorder.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/cptrarray.h"
#include "tests/foundation/archive_classes.h"

namespace
{
using Bytes = std::vector<BYTE>;

Bytes FileBytes(CMemFile& file)
{
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Objects of a graph written by WriteEverything: a cycle a -> b -> c -> a with shared and self
// references, a leaf, and an object only entered in the table (as a copy's outside reference is).
struct Graph
{
    Graph()
    {
        a.m_nValue = 1;
        a.m_strName = u"first";
        b.m_nValue = 2;
        c.m_nValue = 3;
        a.m_pNext = &b;
        b.m_pNext = &c;
        c.m_pNext = &a;
        a.m_pOther = &c;
        b.m_pOther = &b;
        leaf.m_dwData = 0xCAFE;
    }
    CArcTestNode a, b, c;
    CArcTestLeaf leaf;
    CArcTestLeaf outside;
};

// Every kind of call the recorder notes: scalars of each size in runs longer than one op holds,
// counts, strings of both prefix sizes, a raw block larger than the buffer, objects, a class alone.
void WriteEverything(CArchive& ar, Graph& graph)
{
    ar << BYTE(7) << WORD(0x1234) << LONG(-5) << DWORD(0xDEADBEEF) << 1.5f << 2.25 << true;
    for (int i = 0; i < 40; ++i)
        ar << static_cast<double>(i) * 0.5;
    ar.WriteCount(70000);
    CString longText;
    for (int i = 0; i < 300; ++i)
        longText += u"x";
    ar << CString(u"abc") << longText;
    Bytes raw(10000);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<BYTE>(i * 7);
    ar.Write(raw.data(), static_cast<UINT>(raw.size()));
    ar.MapObject(&graph.outside);
    ar << &graph.a << &graph.leaf << &graph.c << &graph.outside << static_cast<CObject*>(nullptr);
    ar.WriteClass(RUNTIME_CLASS(CArcTestLeaf));
    ar << DWORD(42);
}

// Reads what WriteEverything wrote, checking it, and frees what it read.
void ReadEverything(CArchive& ar)
{
    BYTE by = 0;
    WORD w = 0;
    LONG l = 0;
    DWORD dw = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    ar >> by >> w >> l >> dw >> f >> d >> b;
    EXPECT_EQ(by, 7);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(dw, 0xDEADBEEF);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 2.25);
    EXPECT_TRUE(b);
    for (int i = 0; i < 40; ++i)
    {
        ar >> d;
        EXPECT_EQ(d, i * 0.5);
    }
    EXPECT_EQ(ar.ReadCount(), 70000u);
    CString text;
    ar >> text;
    EXPECT_TRUE(text == u"abc");
    ar >> text;
    EXPECT_EQ(text.GetLength(), 300);
    Bytes raw(10000);
    EXPECT_EQ(ar.Read(raw.data(), static_cast<UINT>(raw.size())), raw.size());
    EXPECT_EQ(raw[9999], static_cast<BYTE>(9999 * 7));
    CArcTestLeaf outside;
    ar.MapObject(&outside);
    CArcTestNode* pA = nullptr;
    CArcTestLeaf* pLeaf = nullptr;
    CArcTestNode* pC = nullptr;
    CObject* pOutside = nullptr;
    CObject* pNull = &outside;
    ar >> pA >> pLeaf >> pC >> pOutside >> pNull;
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pLeaf, nullptr);
    EXPECT_EQ(pA->m_pNext->m_pNext, pC);
    EXPECT_EQ(pC->m_pNext, pA);
    EXPECT_EQ(pLeaf->m_dwData, 0xCAFEu);
    EXPECT_EQ(pOutside, &outside);
    EXPECT_EQ(pNull, nullptr);
    UINT nSchema = 0;
    EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(CArcTestLeaf), &nSchema), RUNTIME_CLASS(CArcTestLeaf));
    EXPECT_EQ(ar.GetBytesLeft(), 4u);
    ar >> dw;
    EXPECT_EQ(dw, 42u);
    ar.ForgetObject(pLeaf);
    delete pLeaf;
    delete pA->m_pNext;
    delete pA;
    delete pC;
}

class ArchiveRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override { m_nLiveBefore = ArchiveTestCounter::s_nLive; }
    void TearDown() override { EXPECT_EQ(ArchiveTestCounter::s_nLive, m_nLiveBefore); }
    int m_nLiveBefore = 0;
};
} // namespace

TEST_F(ArchiveRecorderTest, AReplayedWriteProducesTheRecordedBytes)
{
    Graph graph;
    CMemFile plainFile(1024);
    {
        CArchive ar(&plainFile, CArchive::store);
        WriteEverything(ar, graph);
        ar.Close();
    }
    CArchiveRecorder recorder;
    CMemFile recordedFile(1024);
    {
        CArchive ar(&recordedFile, CArchive::store);
        ar.SetRecorder(&recorder);
        WriteEverything(ar, graph);
        ar.Close();
    }
    const Bytes expected = FileBytes(plainFile);
    // Recording changes nothing that is written.
    EXPECT_EQ(FileBytes(recordedFile), expected);
    EXPECT_GT(recorder.GetCallCount(), 60u);

    // Twice: a replay leaves the recording as it was.
    for (int round = 0; round < 2; ++round)
    {
        CMemFile replayFile(1024);
        CArchive ar(&replayFile, CArchive::store);
        recorder.Replay(ar);
        EXPECT_EQ(ar.m_nMapCount, 8u) << "null, two classes, five objects";
        ar.Close();
        EXPECT_EQ(FileBytes(replayFile), expected);
    }
}

TEST_F(ArchiveRecorderTest, AReplayedReadConsumesTheSameBytesBuildingNothing)
{
    Graph graph;
    CMemFile source(1024);
    {
        CArchive ar(&source, CArchive::store);
        WriteEverything(ar, graph);
        ar.Close();
    }
    Bytes bytes = FileBytes(source);

    CArchiveRecorder recorder;
    UINT nMapCount = 0;
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        ar.SetRecorder(&recorder);
        // Recording changes nothing that is read.
        ReadEverything(ar);
        nMapCount = ar.m_nMapCount;
    }

    const int nLive = ArchiveTestCounter::s_nLive;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    recorder.Replay(ar);
    EXPECT_EQ(ArchiveTestCounter::s_nLive, nLive) << "a replay creates no object";
    EXPECT_EQ(ar.m_nMapCount, nMapCount);
    // The forgotten leaf's entry reads as gone, as in the recorded read.
    EXPECT_EQ(ar.m_pLoadArray->GetAt(7), nullptr);
    ar.Close();
    EXPECT_EQ(file.GetPosition(), bytes.size());
}

// Scalars and texts take a fast way through the buffer that a recorder must not be skipped by: a
// recorder attached in the middle of a read notes every later call, and its replay reads exactly
// the bytes the recorded part read.
TEST_F(ArchiveRecorderTest, ARecorderAttachedMidwayNotesEveryLaterScalarAndText)
{
    CMemFile source(1024);
    {
        CArchive ar(&source, CArchive::store);
        for (int i = 0; i < 500; ++i)
        {
            CString text;
            text.Format(u"\u00E9dge %d", i);
            ar << static_cast<BYTE>(i) << static_cast<WORD>(i) << static_cast<DWORD>(i)
               << static_cast<double>(i) << text;
        }
        ar.Close();
    }
    Bytes bytes = FileBytes(source);
    for (bool bOwnBuffer : {false, true})
    {
        CArchiveRecorder recorder;
        ULONGLONG nRecordedFrom = 0;
        {
            CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
            BYTE buffer[128];
            CArchive ar(&file, CArchive::load, 128, bOwnBuffer ? buffer : nullptr);
            BYTE by;
            WORD w;
            DWORD dw;
            double d;
            CString text;
            for (int i = 0; i < 500; ++i)
            {
                if (i == 250)
                {
                    nRecordedFrom = ar.GetBytesLeft();
                    ar.SetRecorder(&recorder);
                }
                ar >> by >> w >> dw >> d >> text;
            }
            ar.SetRecorder(nullptr);
            EXPECT_EQ(ar.GetBytesLeft(), 0u);
        }
        // 250 rounds of four scalars, each text at least a length prefix and its characters.
        EXPECT_GE(recorder.GetCallCount(), 250u * 6u) << "own buffer " << bOwnBuffer;
        Bytes tail(bytes.end() - static_cast<long>(nRecordedFrom), bytes.end());
        CMemFile file(tail.data(), static_cast<UINT>(tail.size()));
        CArchive ar(&file, CArchive::load);
        recorder.Replay(ar);
        EXPECT_EQ(ar.GetBytesLeft(), 0u) << "own buffer " << bOwnBuffer;
    }
}

// A raw block that overflows an archive's own buffer sends the buffer to the file and starts it
// again: the scalars after it are still noted, so the replay writes every byte.
TEST_F(ArchiveRecorderTest, ScalarsAfterARawBlockThatFillsTheOwnBufferAreNoted)
{
    const Bytes block(200, 0x5A);
    auto write = [&](CArchive& ar)
    {
        for (int i = 0; i < 20; ++i)
            ar << static_cast<DWORD>(i);
        ar.Write(block.data(), static_cast<UINT>(block.size()));
        for (int i = 0; i < 20; ++i)
            ar << static_cast<WORD>(i) << CString(u"after");
    };
    CArchiveRecorder recorder;
    CMemFile recordedFile(1024);
    {
        BYTE buffer[128];
        CArchive ar(&recordedFile, CArchive::store, 128, buffer);
        ar.SetRecorder(&recorder);
        write(ar);
        ar.Close();
    }
    CMemFile replayFile(1024);
    {
        CArchive ar(&replayFile, CArchive::store);
        recorder.Replay(ar);
        ar.Close();
    }
    EXPECT_EQ(FileBytes(replayFile), FileBytes(recordedFile));
}

TEST_F(ArchiveRecorderTest, AReplayOverOtherBytesFailsWithoutTouchingItsPlaceholders)
{
    Graph graph;
    CMemFile source(1024);
    {
        CArchive ar(&source, CArchive::store);
        WriteEverything(ar, graph);
        ar.Close();
    }
    Bytes bytes = FileBytes(source);
    CArchiveRecorder recorder;
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        ar.SetRecorder(&recorder);
        ReadEverything(ar);
    }
    // Cut inside the objects: the replay stops where the stream ends, its placeholders untouched.
    Bytes cut(bytes.begin(), bytes.end() - 30);
    CMemFile file(cut.data(), static_cast<UINT>(cut.size()));
    CArchive ar(&file, CArchive::load);
    try
    {
        recorder.Replay(ar);
        ADD_FAILURE() << "a replay over too few bytes succeeded";
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
}
