// The bare frames' work beside a model drawn in the default style: the faces' triangles from one
// vertex buffer in a plain grey, pushed back as the model's faces are so that the edges lying on them
// win the depth test, then every edge as a 1-pixel black line from another buffer, then the profiles
// (the edges of a single face) again at the profile width from a third. Shared by the benchmarks that
// time a model's frame against bare OpenGL, so that their baselines draw the same faces and edges. Where
// the profiles depend on the eye (closed boxes), the frame draws the edges it chose for the eye instead.
#pragma once

// Defined as the other frame benchmarks define it, so that whichever header comes first declares the
// buffer functions for all.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <vector>

namespace kvbench
{

// The buffer of x y z floats, on the current context.
inline GLuint VertexBuffer(const std::vector<float>& positions)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)), positions.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
}

struct BareBuffers
{
    GLuint faces = 0;
    GLsizei faceVertices = 0;
    GLuint edges = 0;
    GLsizei edgeVertices = 0;
    GLuint profiles = 0;
    GLsizei profileVertices = 0;
    float profileWidth = 1.0f;
    // The faces' normals, one for each of their vertices; without them the faces draw unlit.
    GLuint faceNormals = 0;

    // Made on the current context from triangles, and the segments of the edges and of the profiles.
    void Make(const std::vector<float>& triangles, const std::vector<float>& edgeSegments,
              const std::vector<float>& profileSegments, float width)
    {
        faces = VertexBuffer(triangles);
        faceVertices = static_cast<GLsizei>(triangles.size() / 3);
        edges = VertexBuffer(edgeSegments);
        edgeVertices = static_cast<GLsizei>(edgeSegments.size() / 3);
        profiles = VertexBuffer(profileSegments);
        profileVertices = static_cast<GLsizei>(profileSegments.size() / 3);
        profileWidth = width;
    }

    // On the context they were made on.
    void Delete()
    {
        const GLuint buffers[4] = {faces, edges, profiles, faceNormals};
        glDeleteBuffers(4, buffers);
        *this = BareBuffers();
    }
};

// Into the frame the caller cleared and placed; the state it needs is set here, whatever a model's
// frame on the same context left.
inline void DrawBareFacesAndEdges(const BareBuffers& buffers)
{
    for (GLenum capability : {GL_LIGHTING, GL_TEXTURE_2D, GL_BLEND, GL_FOG, GL_STENCIL_TEST, GL_CULL_FACE,
                              GL_LINE_STIPPLE, GL_LINE_SMOOTH})
        glDisable(capability);
    glEnable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glColor3f(0.8f, 0.8f, 0.8f);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.faces);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, buffers.faceVertices);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_LEQUAL);
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(1.0f);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.edges);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_LINES, 0, buffers.edgeVertices);
    if (buffers.profileVertices > 0)
    {
        glLineWidth(buffers.profileWidth);
        glBindBuffer(GL_ARRAY_BUFFER, buffers.profiles);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glDrawArrays(GL_LINES, 0, buffers.profileVertices);
        glLineWidth(1.0f);
    }
    glDepthFunc(GL_LESS);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The faces as DrawBareFacesAndEdges draws them, then the edges a frame chose from the edges' buffer
// by two lists of vertex indices: the plain ones as 1-pixel lines, the profiles at the profile width.
// Faces with normals are shaded as a model's view shades them: a headlight along the viewing axis, its
// ambient 0.2 and diffuse 0.8 over a scene ambient of 0.2, the faces' colour as their material.
inline void DrawBareFacesAndChosenEdges(const BareBuffers& buffers, const std::vector<GLuint>& plain,
                                        const std::vector<GLuint>& profiles)
{
    for (GLenum capability : {GL_LIGHTING, GL_TEXTURE_2D, GL_BLEND, GL_FOG, GL_STENCIL_TEST, GL_CULL_FACE,
                              GL_LINE_STIPPLE, GL_LINE_SMOOTH})
        glDisable(capability);
    glEnable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glColor3f(0.8f, 0.8f, 0.8f);
    if (buffers.faceNormals != 0)
    {
        // The light's position is taken in eye space: set with no camera in force.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        const GLfloat headlight[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, headlight);
        glPopMatrix();
        const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        glEnableClientState(GL_NORMAL_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, buffers.faceNormals);
        glNormalPointer(GL_FLOAT, 0, nullptr);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers.faces);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, buffers.faceVertices);
    if (buffers.faceNormals != 0)
    {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_LEQUAL);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.edges);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glLineWidth(1.0f);
    if (!plain.empty())
        glDrawElements(GL_LINES, static_cast<GLsizei>(plain.size()), GL_UNSIGNED_INT, plain.data());
    glLineWidth(buffers.profileWidth);
    if (!profiles.empty())
        glDrawElements(GL_LINES, static_cast<GLsizei>(profiles.size()), GL_UNSIGNED_INT, profiles.data());
    glLineWidth(1.0f);
    glDepthFunc(GL_LESS);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace kvbench
