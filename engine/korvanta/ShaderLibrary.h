// The per-scene table of the nine shaders that draw the model's nodes. The extension nodes draw
// nothing themselves: each hands itself to the shader in its slot, which the render pipeline
// implements. The table owns its shaders.
#pragma once

#include "engine/korvanta/RunTimeField.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::korvanta
{

class RootComponent;
class ComponentDefinition;
class ComponentInstanceGroup;
class EdgeGraph;
class EdgeGroup;
class FaceGraph;
class FaceGroup;
class ImageFace;
class ClipPlane;

// One interface per node class. Shade answers what the traversal goes on with; a shader that draws
// pushes its attributes, visits the node's children, pops and continues.
#define QX_KORVANTA_SHADER_INTERFACE(Shader, Node)                                                           \
    class Shader                                                                                             \
    {                                                                                                        \
    public:                                                                                                  \
        virtual ~Shader() = default;                                                                         \
        virtual Sg::QX_TRAVERSAL_RETURN Shade(Node* node, Sg::qxCommonTraversal* traversal) = 0;             \
    };

QX_KORVANTA_SHADER_INTERFACE(RootComponentShader, RootComponent)
QX_KORVANTA_SHADER_INTERFACE(ComponentDefinitionShader, ComponentDefinition)
QX_KORVANTA_SHADER_INTERFACE(ComponentInstanceGroupShader, ComponentInstanceGroup)
QX_KORVANTA_SHADER_INTERFACE(EdgeGraphShader, EdgeGraph)
QX_KORVANTA_SHADER_INTERFACE(EdgeGroupShader, EdgeGroup)
QX_KORVANTA_SHADER_INTERFACE(FaceGraphShader, FaceGraph)
QX_KORVANTA_SHADER_INTERFACE(FaceGroupShader, FaceGroup)
QX_KORVANTA_SHADER_INTERFACE(ImageFaceShader, ImageFace)
QX_KORVANTA_SHADER_INTERFACE(ClipPlaneShader, ClipPlane)

#undef QX_KORVANTA_SHADER_INTERFACE

class ShaderLibrary
{
public:
    ShaderLibrary() = default;
    // Deletes the shaders it holds, slot 8 first.
    ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // Adds the traversals' "_shaderLibrary" field; once, at engine start-up.
    static void Register();
    // Null when the traversal carries no library (or no such field).
    static ShaderLibrary* GetShaderLibrary(const Sg::qxTraversal* traversal)
    {
        return RunTimeField<ShaderLibrary*, Sg::qxTraversal>::Get(traversal);
    }
    static void SetShaderLibrary(ShaderLibrary* library, Sg::qxTraversal* traversal)
    {
        RunTimeField<ShaderLibrary*, Sg::qxTraversal>::Set(library, traversal);
    }

    // The slots, in slot order 0 to 8. The owner fills them; replacing one means deleting its
    // shader first.
    RootComponentShader* root_component_shader_ = nullptr;
    ComponentDefinitionShader* component_definition_shader_ = nullptr;
    ComponentInstanceGroupShader* component_instance_group_shader_ = nullptr;
    EdgeGraphShader* edge_graph_shader_ = nullptr;
    EdgeGroupShader* edge_group_shader_ = nullptr;
    FaceGraphShader* face_graph_shader_ = nullptr;
    FaceGroupShader* face_group_shader_ = nullptr;
    ImageFaceShader* image_face_shader_ = nullptr;
    ClipPlaneShader* clip_plane_shader_ = nullptr;
};

} // namespace Qon::korvanta
