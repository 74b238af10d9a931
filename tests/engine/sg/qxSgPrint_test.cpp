/*
 * Compares the text qxSgPrint writes to standard output with whole expected strings, so spacing,
 * order and line ends all count. The dump helper captures that output and masks the object
 * addresses, which differ from run to run. The tests build small scenes by hand, from a lone group
 * up to a tree with shared geometry, and cover each primitive word and the transform inputs.
 * printRepeat is captured directly.
 */
#include "engine/sg/qxSgPrint.h"

#include <regex>
#include <string>

#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/sg/qxTransformSource.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace Qon::Sg
{
class qxPrintTestSource : public qxTransformSource
{
    QX_DECLARE_CLASS(qxPrintTestSource)
public:
    qxPrintTestSource() {}
    // The expected line for a transform shows its source by class name and address, with no
    // matrix, so the identity is enough here.
    bool getMatrix(Math::qxMatrix44f& m, long long) override
    {
        m.makeIdentity();
        return true;
    }
};
QX_IMPLEMENT_CLASS(qxPrintTestSource, qxTransformSource, nullptr, nullptr, nullptr)
} // namespace Qon::Sg

namespace
{
class qxSgPrintTest : public qxSgEngineTest
{
protected:
    // The dump with every object address replaced by "@".
    static std::string dump(qxNode* node, int depth)
    {
        testing::internal::CaptureStdout();
        qxSgPrint(node, depth);
        std::string text = testing::internal::GetCapturedStdout();
        // An attribute's address follows the closing bracket of its class name, in upper-case hex.
        // The match takes the spaces on both sides, so the replacement puts them back: ") 7F20 12
        // tris" becomes ") @ 12 tris", and the count is left alone.
        text = std::regex_replace(text, std::regex("\\) [0-9A-F]+ "), ") @ ");
        // A transform input's address stands in square brackets instead, so it needs a pattern of
        // its own.
        return std::regex_replace(text, std::regex("\\[[0-9A-F]+\\]"), "[@]");
    }
    static qxSmartPointer<Attrs::qxGeometryAttr1_5> geometryAttr(int type, unsigned int prims,
                                                                 unsigned int verts)
    {
        auto g = qxMake<Attrs::qxGeometryAttr1_5>();
        // Positions alone are enough: the dump gives the vertex count and not the format.
        g->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), verts, 0, nullptr);
        g->configurePrimitive((Gfx::QX_GFX_DRAW)type, prims, 0, 0);
        return g;
    }
};
} // namespace

TEST_F(qxSgPrintTest, NothingForNullAndOneLineForALoneGroup)
{
    EXPECT_EQ(dump(nullptr, 0), "");
    auto group = qxMake<qxGroup>();
    EXPECT_EQ(dump(group.get(), 0), "qxGroup\n");
    group->setName("root");
    // Depth 0 has no branch mark, depth 1 starts with the mark, and depth 2 puts three spaces
    // before it.
    EXPECT_EQ(dump(group.get(), 2), "   |--->qxGroup named \"root\"\n");
}

TEST_F(qxSgPrintTest, IndentedTreeWithAttributesAndSharedInstances)
{
    auto root = qxMake<qxGroup>();
    root->setName("root");
    auto a = qxMake<qxGroup>();
    auto b = qxMake<qxGroup>();
    auto shared = qxMake<qxGeometry>();
    shared->setName("box");
    shared->addGeometryAttr(geometryAttr(3, 12, 36));
    auto unknown = geometryAttr(3, 1, 4);
    // Type 7 lies outside the six types that have a word. The dump then shows "-" in place of both
    // count and word, while the vertex count is still printed.
    unknown->_primType = 7;
    shared->addGeometryAttr(unknown);
    // This one is never configured, so it takes the branch for geometry without vertices.
    shared->addGeometryAttr(qxMake<Attrs::qxGeometryAttr1_5>());
    auto blend = qxMake<Attrs::qxVertexBlendStateAttr>();
    blend->setState(true);
    shared->addGeometryAttr(blend);
    shared->addGeometryAttr(qxMake<Attrs::qxCullFaceAttr>());
    a->appendChild(shared);
    // The geometry is now reached three times. The first visit prints it in full with its
    // attributes; the later two print one line each, numbered 1 and 2, so the number counts
    // repeats and not visits.
    b->appendChild(shared);
    b->appendChild(shared);
    root->appendChild(a);
    root->appendChild(b);

    const std::string expected = "qxGroup named \"root\"\n"
                                 "|--->qxGroup\n"
                                 "   |--->qxGeometry named \"box\"\n"
                                 "            -(qxGeometryAttr1_5) @ 12 tris, 36 verts\n"
                                 "            -(qxGeometryAttr1_5) @ -, 4 verts\n"
                                 "            -(qxGeometryAttr1_5) @ This geometry has no vertex data.\n"
                                 "            -(qxVertexBlendStateAttr) @ enable\n"
                                 "            -(qxCullFaceAttr) @ \n"
                                 "|--->qxGroup\n"
                                 "   |---> * Instance number 1 of qxGeometry named \"box\"\n"
                                 "   |---> * Instance number 2 of qxGeometry named \"box\"\n";
    EXPECT_EQ(dump(root.get(), 0), expected);
    // Nothing carries over between dumps.
    EXPECT_EQ(dump(root.get(), 0), expected);
}

TEST_F(qxSgPrintTest, PrimitiveWordsAndTransformInputs)
{
    const char* const words[] = {"3 points", "3 lines", "3 line strips", "3 tris", "3 tri strips", "3 fans"};
    // The index into words is the primitive type itself, so the order of the table matters.
    for (int type = 0; type < 6; ++type)
    {
        auto g = qxMake<qxGeometry>();
        auto attr = geometryAttr(type, 3, 9);
        // Type and count are written straight into the fields, so the expected words rest on these
        // values and not on what configurePrimitive stores.
        attr->_primType = type;
        attr->_numPrims = 3;
        g->addGeometryAttr(attr);
        // At depth 3 the node is indented by 8 spaces and its attribute by 15 + 2 = 17, five more
        // each than at depth 2 in the tree above.
        EXPECT_EQ(dump(g.get(), 3), std::string("        |--->qxGeometry\n") + std::string(15, ' ') +
                                        "  -(qxGeometryAttr1_5) @ " + words[type] + ", 9 verts\n");
    }

    auto t = qxMake<qxTransform>();
    auto source = qxMake<qxPrintTestSource>();
    t->setTransformInput(source.get());
    EXPECT_EQ(dump(t.get(), 1), "|--->qxTransform : qxPrintTestSource[@]\n");
    // A key-frame sequence also gives its key count.
    auto sequence = qxMake<qxTransformSequence1_5>();
    sequence->setKeyFrameCount(3);
    t->setTransformInput(sequence.get());
    EXPECT_EQ(dump(t.get(), 1), "|--->qxTransform : qxTransformSequence1_5[@] 3 keys\n");
}

TEST_F(qxSgPrintTest, PrintRepeat)
{
    testing::internal::CaptureStdout();
    printRepeat(3, "ab");
    printRepeat(0, "x");
    // A negative count prints nothing, just as zero does.
    printRepeat(-2, "y");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ababab");
}
