/*
 * Frees the table's shaders and registers the traversal field that leads to the table; an empty
 * slot is null, and deleting null does nothing.
 */
#include "engine/korvanta/ShaderLibrary.h"

namespace Qon::korvanta
{

ShaderLibrary::~ShaderLibrary()
{
    delete clip_plane_shader_;
    delete image_face_shader_;
    delete face_group_shader_;
    delete face_graph_shader_;
    delete edge_group_shader_;
    delete edge_graph_shader_;
    delete component_instance_group_shader_;
    delete component_definition_shader_;
    delete root_component_shader_;
}

void ShaderLibrary::Register()
{
    RunTimeField<ShaderLibrary*, Sg::qxTraversal>::AddFieldToContainerClass("_shaderLibrary");
}

} // namespace Qon::korvanta
