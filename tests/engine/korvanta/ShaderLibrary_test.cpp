/*
 * Checks that a new ShaderLibrary has empty slots and that destroying it deletes the shaders put
 * into them, from the last slot to the first. The shaders note their names in a shared log from
 * their destructors, so the order can be read once the library has gone out of scope.
 */
#include "engine/korvanta/ShaderLibrary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qon::korvanta
{

namespace
{
std::vector<std::string>& deleted()
{
    static std::vector<std::string> log;
    return log;
}

template <class Interface, class Node> class Logged : public Interface
{
public:
    explicit Logged(const char* name) : name_(name) {}
    ~Logged() override { deleted().push_back(name_); }
    Sg::QX_TRAVERSAL_RETURN Shade(Node*, Sg::qxCommonTraversal*) override
    {
        return Sg::QX_TRAVERSAL_CONTINUE;
    }

private:
    std::string name_;
};
} // namespace

TEST(ShaderLibraryTest, StartsEmptyAndDeletesFilledSlotsFromTheLast)
{
    // The log is static and keeps its entries, so it is emptied before anything is counted.
    deleted().clear();
    {
        ShaderLibrary empty;
        EXPECT_EQ(empty.root_component_shader_, nullptr);
        EXPECT_EQ(empty.clip_plane_shader_, nullptr);
    }
    EXPECT_TRUE(deleted().empty());
    {
        ShaderLibrary library;
        // The library takes ownership, so the test deletes nothing itself. The slots left null add
        // no entry to the log.
        library.root_component_shader_ = new Logged<RootComponentShader, RootComponent>("0");
        library.edge_graph_shader_ = new Logged<EdgeGraphShader, EdgeGraph>("3");
        library.face_group_shader_ = new Logged<FaceGroupShader, FaceGroup>("6");
        library.clip_plane_shader_ = new Logged<ClipPlaneShader, ClipPlane>("8");
    }
    EXPECT_EQ(deleted(), (std::vector<std::string>{"8", "6", "3", "0"}));
}

} // namespace Qon::korvanta
