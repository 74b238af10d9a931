/*
 * Builds a text snapshot of the current context by querying stack depths, then capabilities, then
 * the depth write mask and at last the error flag. The order of lines is fixed by the tables, so
 * two snapshots compare as plain strings. It needs a current context and must be called outside
 * glBegin and glEnd, where these queries are errors.
 */
#include "tests/support/glstate_helpers.h"

#include <GL/gl.h>

#include <string>

namespace kvtest
{

std::string CaptureGLState()
{
    struct Item
    {
        GLenum name;
        const char* text;
    };
    // The matrix mode is no depth but is read by the same integer query, so it prints as the
    // enum's number: 5888 for GL_MODELVIEW.
    static const Item kDepths[] = {{GL_ATTRIB_STACK_DEPTH, "attribute stack"},
                                   {GL_CLIENT_ATTRIB_STACK_DEPTH, "client attribute stack"},
                                   {GL_MODELVIEW_STACK_DEPTH, "modelview stack"},
                                   {GL_PROJECTION_STACK_DEPTH, "projection stack"},
                                   {GL_TEXTURE_STACK_DEPTH, "texture stack"},
                                   {GL_MATRIX_MODE, "matrix mode"}};
    // The texture entries speak for the active texture unit alone.
    static const Item kCapabilities[] = {{GL_LIGHTING, "GL_LIGHTING"},
                                         {GL_LINE_STIPPLE, "GL_LINE_STIPPLE"},
                                         {GL_LINE_SMOOTH, "GL_LINE_SMOOTH"},
                                         {GL_POINT_SMOOTH, "GL_POINT_SMOOTH"},
                                         {GL_POLYGON_STIPPLE, "GL_POLYGON_STIPPLE"},
                                         {GL_CULL_FACE, "GL_CULL_FACE"},
                                         {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
                                         {GL_STENCIL_TEST, "GL_STENCIL_TEST"},
                                         {GL_BLEND, "GL_BLEND"},
                                         {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
                                         {GL_POLYGON_OFFSET_FILL, "GL_POLYGON_OFFSET_FILL"},
                                         {GL_POLYGON_OFFSET_LINE, "GL_POLYGON_OFFSET_LINE"},
                                         {GL_COLOR_MATERIAL, "GL_COLOR_MATERIAL"},
                                         {GL_ALPHA_TEST, "GL_ALPHA_TEST"},
                                         {GL_FOG, "GL_FOG"},
                                         {GL_CLIP_PLANE0, "GL_CLIP_PLANE0"},
                                         {GL_TEXTURE_GEN_S, "GL_TEXTURE_GEN_S"},
                                         {GL_TEXTURE_GEN_T, "GL_TEXTURE_GEN_T"}};
    std::string text;
    for (const Item& depth : kDepths)
    {
        // GL leaves the variable alone when a query fails, so -1 in the text marks a value that
        // was not read.
        GLint value = -1;
        glGetIntegerv(depth.name, &value);
        text += std::string(depth.text) + " " + std::to_string(value) + "\n";
    }
    for (const Item& capability : kCapabilities)
        text += std::string(capability.text) + (glIsEnabled(capability.name) ? " on\n" : " off\n");
    // The write mask is not a capability, so glIsEnabled cannot tell it.
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    text += std::string("depth writes ") + (depthWrites ? "on\n" : "off\n");
    // Read last, so it covers errors left by earlier drawing as well as by the queries above. A
    // clean context prints "error 0", a pending GL_INVALID_ENUM "error 1280".
    GLenum error = glGetError();
    text += "error " + std::to_string(error) + "\n";
    // Reported once; later captures start clean.
    while (error != GL_NO_ERROR)
        error = glGetError();
    return text;
}

} // namespace kvtest
