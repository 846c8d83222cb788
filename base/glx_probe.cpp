// The GL capability probe: driver strings, extension flags and entry points.
#include <string.h>

#include "base/glx.h"
#include "base/tex.h"
#include "platform/wenk.h"

// Fills two globals that the rest of the program reads: the driver's strings with the flags
// derived from them, and a table of function pointers. The probe needs a current GL context and
// works in order: strings first, since the flags are searched out of the extension list, then the
// unit count, which depends on the multitexture flag, then the pointers. Both globals start
// zeroed, so before the probe every flag is off and every pointer null.
glx_caps glx_info;
glx_procs glx_gl;

int glx_has_extension(const char *list, const char *name)
{
    size_t n = strlen(name);
    // A null list is allowed but name must not be null, as its length is taken first. An empty
    // name has to leave here: it would match at every position and the loop's step of n would be
    // zero.
    if (!list || !n)
        return 0;
    // A hit counts only with a blank or the list's start before it and a blank or the end after
    // it. Searching "GL_ARB_multitexture" in "GL_ARB_multitexture2 GL_ARB_multitexture" rejects
    // the first hit because '2' follows, steps past it and accepts the second.
    for (const char *p = list; (p = strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == 0 || p[n] == ' '))
            return 1;
    return 0;
}

int glx_shaders_on(void) { return glx_info.fragment_shader; }

static const char *gl_string(GLenum e)
{
    const char *s = (const char *)glGetString(e);
    return s ? s : "NULL";
}

// T is deduced from the slot, so the cast always fits the field, whatever function the name asks
// for.
template <typename T> static void fetch(T &slot, const char *name) { slot = (T)wenk_gl_proc(name); }

static void fetch_all(void)
{
    // Slot and name must be kept paired by hand: the cast hides a mismatch from the compiler. No
    // capability flag is consulted here.
    glx_procs &g = glx_gl;
    fetch(g.ActiveTextureARB, "glActiveTextureARB");
    fetch(g.ClientActiveTextureARB, "glClientActiveTextureARB");
    fetch(g.MultiTexCoord1fARB, "glMultiTexCoord1fARB");
    fetch(g.MultiTexCoord2fARB, "glMultiTexCoord2fARB");
    fetch(g.MultiTexCoord3fARB, "glMultiTexCoord3fARB");
    fetch(g.MultiTexCoord4fARB, "glMultiTexCoord4fARB");
    fetch(g.MultiTexCoord2fvARB, "glMultiTexCoord2fvARB");
    fetch(g.MultiTexCoord3fvARB, "glMultiTexCoord3fvARB");
    fetch(g.MultiTexCoord4fvARB, "glMultiTexCoord4fvARB");
    fetch(g.GenRenderbuffersEXT, "glGenRenderbuffersEXT");
    fetch(g.DeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
    fetch(g.BindRenderbufferEXT, "glBindRenderbufferEXT");
    fetch(g.RenderbufferStorageEXT, "glRenderbufferStorageEXT");
    fetch(g.GenFramebuffersEXT, "glGenFramebuffersEXT");
    fetch(g.DeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    fetch(g.BindFramebufferEXT, "glBindFramebufferEXT");
    fetch(g.FramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    fetch(g.FramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
    fetch(g.CheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    fetch(g.GenerateMipmapEXT, "glGenerateMipmapEXT");
    fetch(g.CreateShaderObjectARB, "glCreateShaderObjectARB");
    fetch(g.ShaderSourceARB, "glShaderSourceARB");
    fetch(g.CompileShaderARB, "glCompileShaderARB");
    fetch(g.CreateProgramObjectARB, "glCreateProgramObjectARB");
    fetch(g.AttachObjectARB, "glAttachObjectARB");
    fetch(g.DetachObjectARB, "glDetachObjectARB");
    fetch(g.LinkProgramARB, "glLinkProgramARB");
    fetch(g.UseProgramObjectARB, "glUseProgramObjectARB");
    fetch(g.ValidateProgramARB, "glValidateProgramARB");
    fetch(g.DeleteObjectARB, "glDeleteObjectARB");
    fetch(g.GetInfoLogARB, "glGetInfoLogARB");
    fetch(g.GetObjectParameterivARB, "glGetObjectParameterivARB");
    fetch(g.GetUniformLocationARB, "glGetUniformLocationARB");
    fetch(g.Uniform1fARB, "glUniform1fARB");
    fetch(g.Uniform2fARB, "glUniform2fARB");
    fetch(g.Uniform3fARB, "glUniform3fARB");
    fetch(g.Uniform4fARB, "glUniform4fARB");
    fetch(g.Uniform1iARB, "glUniform1iARB");
    fetch(g.Uniform2iARB, "glUniform2iARB");
    fetch(g.Uniform3iARB, "glUniform3iARB");
    fetch(g.Uniform4iARB, "glUniform4iARB");
    fetch(g.Uniform1fvARB, "glUniform1fvARB");
    fetch(g.Uniform2fvARB, "glUniform2fvARB");
    fetch(g.Uniform3fvARB, "glUniform3fvARB");
    fetch(g.Uniform4fvARB, "glUniform4fvARB");
    fetch(g.UniformMatrix2fvARB, "glUniformMatrix2fvARB");
    fetch(g.UniformMatrix3fvARB, "glUniformMatrix3fvARB");
    fetch(g.UniformMatrix4fvARB, "glUniformMatrix4fvARB");
    fetch(g.VertexAttrib3fARB, "glVertexAttrib3fARB");
    fetch(g.VertexAttrib4fARB, "glVertexAttrib4fARB");
    fetch(g.VertexAttribPointerARB, "glVertexAttribPointerARB");
    fetch(g.EnableVertexAttribArrayARB, "glEnableVertexAttribArrayARB");
    fetch(g.DisableVertexAttribArrayARB, "glDisableVertexAttribArrayARB");
    fetch(g.BindAttribLocationARB, "glBindAttribLocationARB");
    fetch(g.GetAttribLocationARB, "glGetAttribLocationARB");
}

void glx_load_extensions(void)
{
    glx_caps &c = glx_info;
    // These are the driver's own strings, kept by pointer and not to be freed.
    c.vendor = gl_string(GL_VENDOR);
    c.renderer = gl_string(GL_RENDERER);
    c.version = gl_string(GL_VERSION);
    c.extensions = gl_string(GL_EXTENSIONS);
    c.generate_mipmap = glx_has_extension(c.extensions, "GL_SGIS_generate_mipmap");
    c.framebuffer_object = glx_has_extension(c.extensions, "GL_EXT_framebuffer_object");
    c.multitexture = glx_has_extension(c.extensions, "GL_ARB_multitexture");
    c.fragment_shader = glx_has_extension(c.extensions, "GL_ARB_fragment_shader");
    c.vertex_shader = glx_has_extension(c.extensions, "GL_ARB_vertex_shader");
    c.texture_units = 1;
    if (c.multitexture) {
        // Starts at 1 because a failed query leaves the variable untouched.
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        wenk_log("%d texture units\n", (int)units);
        c.texture_units = units;
    }
    fetch_all();
    tex_set_gl_available(1); // probing means a context is current from here on
}
