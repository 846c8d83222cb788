// GL capability probe and extension entry points.
//
// Right after the window's context exists the probe reads the driver's four
// strings ("NULL" when it gives none), sets the capability flags from whole
// tokens of the extension list, counts the texture units and fetches every
// extension function by name through the platform's lookup. A function the
// driver lacks stays null and must not be called. Start-up may clear flags afterwards (mipmap
// generation, shaders); the shader programs count as on exactly when the
// fragment-shader flag is set. The context is a compatibility one: fixed
// function and GLSL 1.10 side by side.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

struct glx_caps {
    const char *vendor, *renderer, *version, *extensions;
    int multitexture;       // GL_ARB_multitexture
    int vertex_shader;      // GL_ARB_vertex_shader
    int fragment_shader;    // GL_ARB_fragment_shader
    int generate_mipmap;    // GL_SGIS_generate_mipmap
    int framebuffer_object; // GL_EXT_framebuffer_object
    int texture_units;      // 1 unless multitexture
};

// Extension entry points (null when missing).
struct glx_procs {
    PFNGLACTIVETEXTUREARBPROC ActiveTextureARB;
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTextureARB;
    PFNGLMULTITEXCOORD1FARBPROC MultiTexCoord1fARB;
    PFNGLMULTITEXCOORD2FARBPROC MultiTexCoord2fARB;
    PFNGLMULTITEXCOORD3FARBPROC MultiTexCoord3fARB;
    PFNGLMULTITEXCOORD4FARBPROC MultiTexCoord4fARB;
    PFNGLMULTITEXCOORD2FVARBPROC MultiTexCoord2fvARB;
    PFNGLMULTITEXCOORD3FVARBPROC MultiTexCoord3fvARB;
    PFNGLMULTITEXCOORD4FVARBPROC MultiTexCoord4fvARB;
    PFNGLGENRENDERBUFFERSEXTPROC GenRenderbuffersEXT;
    PFNGLDELETERENDERBUFFERSEXTPROC DeleteRenderbuffersEXT;
    PFNGLBINDRENDERBUFFEREXTPROC BindRenderbufferEXT;
    PFNGLRENDERBUFFERSTORAGEEXTPROC RenderbufferStorageEXT;
    PFNGLGENFRAMEBUFFERSEXTPROC GenFramebuffersEXT;
    PFNGLDELETEFRAMEBUFFERSEXTPROC DeleteFramebuffersEXT;
    PFNGLBINDFRAMEBUFFEREXTPROC BindFramebufferEXT;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC FramebufferTexture2DEXT;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC FramebufferRenderbufferEXT;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC CheckFramebufferStatusEXT;
    PFNGLGENERATEMIPMAPEXTPROC GenerateMipmapEXT;
    PFNGLCREATESHADEROBJECTARBPROC CreateShaderObjectARB;
    PFNGLSHADERSOURCEARBPROC ShaderSourceARB;
    PFNGLCOMPILESHADERARBPROC CompileShaderARB;
    PFNGLCREATEPROGRAMOBJECTARBPROC CreateProgramObjectARB;
    PFNGLATTACHOBJECTARBPROC AttachObjectARB;
    PFNGLDETACHOBJECTARBPROC DetachObjectARB;
    PFNGLLINKPROGRAMARBPROC LinkProgramARB;
    PFNGLUSEPROGRAMOBJECTARBPROC UseProgramObjectARB;
    PFNGLVALIDATEPROGRAMARBPROC ValidateProgramARB;
    PFNGLDELETEOBJECTARBPROC DeleteObjectARB;
    PFNGLGETINFOLOGARBPROC GetInfoLogARB;
    PFNGLGETOBJECTPARAMETERIVARBPROC GetObjectParameterivARB;
    PFNGLGETUNIFORMLOCATIONARBPROC GetUniformLocationARB;
    PFNGLUNIFORM1FARBPROC Uniform1fARB;
    PFNGLUNIFORM2FARBPROC Uniform2fARB;
    PFNGLUNIFORM3FARBPROC Uniform3fARB;
    PFNGLUNIFORM4FARBPROC Uniform4fARB;
    PFNGLUNIFORM1IARBPROC Uniform1iARB;
    PFNGLUNIFORM2IARBPROC Uniform2iARB;
    PFNGLUNIFORM3IARBPROC Uniform3iARB;
    PFNGLUNIFORM4IARBPROC Uniform4iARB;
    PFNGLUNIFORM1FVARBPROC Uniform1fvARB;
    PFNGLUNIFORM2FVARBPROC Uniform2fvARB;
    PFNGLUNIFORM3FVARBPROC Uniform3fvARB;
    PFNGLUNIFORM4FVARBPROC Uniform4fvARB;
    PFNGLUNIFORMMATRIX2FVARBPROC UniformMatrix2fvARB;
    PFNGLUNIFORMMATRIX3FVARBPROC UniformMatrix3fvARB;
    PFNGLUNIFORMMATRIX4FVARBPROC UniformMatrix4fvARB;
    PFNGLVERTEXATTRIB3FARBPROC VertexAttrib3fARB;
    PFNGLVERTEXATTRIB4FARBPROC VertexAttrib4fARB;
    PFNGLVERTEXATTRIBPOINTERARBPROC VertexAttribPointerARB;
    PFNGLENABLEVERTEXATTRIBARRAYARBPROC EnableVertexAttribArrayARB;
    PFNGLDISABLEVERTEXATTRIBARRAYARBPROC DisableVertexAttribArrayARB;
    PFNGLBINDATTRIBLOCATIONARBPROC BindAttribLocationARB;
    PFNGLGETATTRIBLOCATIONARBPROC GetAttribLocationARB;
};

extern glx_caps glx_info;
extern glx_procs glx_gl;

// Probes the current context: strings, flags, texture units ("%d texture
// units" logged), entry points. The GL strings are logged by start-up.
void glx_load_extensions(void);
// 1 when list holds name as a whole blank-separated token.
int glx_has_extension(const char *list, const char *name);
// 1 when the shader programs count as on (the fragment-shader flag).
int glx_shaders_on(void);
