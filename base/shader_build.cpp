// Building the shader programs and switching between them.
#include <stdlib.h>
#include <string.h>

#include "base/glx.h"
#include "base/shader.h"
#include "base/util_alloc.h"
#include "platform/wenk.h"

// Compiles and links the shader pairs, keeps their handles in one global table and switches the GL
// between them. Initialisation empties the table, builds each slot from the source accessors and
// then points the samplers at their texture units. A failed compile or link empties the whole
// table again, and a slot whose handle is 0 selects fixed function. The current field mirrors the
// program bound in the GL and lets repeated selections be skipped, so code that binds a program
// directly has to bring the two back together. Building needs a current GL context and the fetched
// entry points.
shader_slots shader_state = {{0}, {0}, {0}, 0, 0, -1, -1};

// Building and logging call these pointers unchecked, so a single null one has to rule shaders
// out.
static int have_shader_calls(void)
{
    const glx_procs &g = glx_gl;
    return g.CreateShaderObjectARB && g.ShaderSourceARB && g.CompileShaderARB &&
           g.CreateProgramObjectARB && g.AttachObjectARB && g.DetachObjectARB && g.LinkProgramARB &&
           g.UseProgramObjectARB && g.DeleteObjectARB && g.GetInfoLogARB &&
           g.GetObjectParameterivARB && g.GetUniformLocationARB && g.Uniform1iARB &&
           g.UniformMatrix3fvARB;
}

// Logs "<what> for <name>:\n<log>" when the object's information log is not empty.
static void log_info(GLhandleARB obj, const char *what, const char *name)
{
    GLint length = 0;
    glx_gl.GetObjectParameterivARB(obj, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    // The reported length counts the closing zero, so 1 also means an empty log.
    if (length <= 1)
        return;
    char *text = (char *)mem_alloc_or_die((size_t)length + 1);
    GLsizei got = 0;
    glx_gl.GetInfoLogARB(obj, length, &got, text);
    // got leaves out the closing zero. The clamp keeps the index at length or below, which the
    // extra byte allocated above still covers.
    text[got < length ? got : length] = 0;
    if (text[0])
        wenk_log("%s for %s:\n%s\n", what, name, text);
    free(text);
}

static int compile(GLhandleARB sh, const char *source, const char *what, const char *name)
{
    // The null length array tells the GL that the source ends at its zero byte.
    glx_gl.ShaderSourceARB(sh, 1, &source, nullptr);
    glx_gl.CompileShaderARB(sh);
    // Logged before the status is asked, so the warnings of a successful compile appear too.
    log_info(sh, what, name);
    GLint ok = 0;
    glx_gl.GetObjectParameterivARB(sh, GL_OBJECT_COMPILE_STATUS_ARB, &ok);
    return ok != 0;
}

// Detaches and deletes the objects of one slot.
static void release_slot(int i)
{
    shader_slots &s = shader_state;
    // Shaders are detached first, because the GL keeps a deleted shader alive while it is attached
    // to a program.
    if (s.program[i]) {
        if (s.vertex[i])
            glx_gl.DetachObjectARB(s.program[i], s.vertex[i]);
        if (s.fragment[i])
            glx_gl.DetachObjectARB(s.program[i], s.fragment[i]);
        glx_gl.DeleteObjectARB(s.program[i]);
    }
    if (s.vertex[i])
        glx_gl.DeleteObjectARB(s.vertex[i]);
    if (s.fragment[i])
        glx_gl.DeleteObjectARB(s.fragment[i]);
    // With the handles at 0, releasing the same slot again does nothing.
    s.program[i] = s.vertex[i] = s.fragment[i] = 0;
}

// Detaches and deletes every program and shader object of every slot.
static void clear_all(void)
{
    shader_slots &s = shader_state;
    // The GL only marks a program for deletion while it is in use, so fixed function is bound
    // first.
    if (s.current != 0 && glx_gl.UseProgramObjectARB)
        glx_gl.UseProgramObjectARB(0);
    s.current = 0;
    for (int i = 0; i < SHADER_SLOTS; i++)
        release_slot(i);
    // Locations belong to the deleted programs; -1 makes shader_set_envmat ask for them again.
    s.envmat_env = s.envmat_norm_env = -1;
}

int shader_build_program(int program_slot, int vertex_slot, int fragment_slot,
                         const char *vertex_source, const char *fragment_source, const char *name)
{
    // Slot 0 is refused because its handle must stay 0. A refusal returns before any slot is
    // touched.
    if (!have_shader_calls() || program_slot < 1 || program_slot >= SHADER_SLOTS ||
        vertex_slot < 1 || vertex_slot >= SHADER_SLOTS || fragment_slot < 1 ||
        fragment_slot >= SHADER_SLOTS)
        return 0;
    shader_slots &s = shader_state;
    // a slot built again lets go of its old objects first
    if (s.current == program_slot) {
        glx_gl.UseProgramObjectARB(0);
        s.current = 0;
    }
    release_slot(program_slot);
    release_slot(vertex_slot);
    release_slot(fragment_slot);
    // Each handle enters the table as soon as it exists, so clear_all can find it when a later
    // step fails.
    GLhandleARB vs = s.vertex[vertex_slot] = glx_gl.CreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    GLhandleARB fs = s.fragment[fragment_slot] =
        glx_gl.CreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    if (!compile(vs, vertex_source, "vertex shader status", name) ||
        !compile(fs, fragment_source, "fragment shader status", name)) {
        clear_all();
        return 0;
    }
    GLhandleARB prog = glx_gl.CreateProgramObjectARB();
    s.program[program_slot] = prog;
    glx_gl.AttachObjectARB(prog, vs);
    glx_gl.AttachObjectARB(prog, fs);
    glx_gl.LinkProgramARB(prog);
    log_info(prog, "link status", name);
    GLint ok = 0;
    glx_gl.GetObjectParameterivARB(prog, GL_OBJECT_LINK_STATUS_ARB, &ok);
    if (!ok) {
        clear_all();
        return 0;
    }
    return 1;
}

// Uniform1iARB writes to the program in use, so this binds the program without updating
// shader_state.current; the caller has to restore both. A location of -1 means the linked program
// has no such active uniform.
static void set_sampler(int slot, const char *uniform, int unit)
{
    glx_gl.UseProgramObjectARB(shader_state.program[slot]);
    GLint loc = glx_gl.GetUniformLocationARB(shader_state.program[slot], uniform);
    if (loc >= 0)
        glx_gl.Uniform1iARB(loc, unit);
}

int shader_init_programs(void)
{
    if (!glx_info.vertex_shader || !glx_info.fragment_shader || !have_shader_calls())
        return 0;
    clear_all();
    for (int slot = 1; slot < SHADER_SLOTS; slot++)
        if (!shader_build_program(slot, slot, slot, shader_vertex_source(slot),
                                  shader_fragment_source(slot), shader_program_name(slot))) {
            // without the programs everything draws through fixed function
            glx_info.vertex_shader = glx_info.fragment_shader = 0;
            return 0;
        }
    // "tex" needs no call, since linking starts sampler uniforms at unit 0.
    set_sampler(SHADER_NORM_LIT, "nmap", 1);
    set_sampler(SHADER_NORM_ENV, "nmap", 1);
    set_sampler(SHADER_NORM_SPEC_LIT, "nmap", 1);
    set_sampler(SHADER_NORM_SPEC_LIT, "smap", 2);
    glx_gl.UseProgramObjectARB(0);
    shader_state.current = 0;
    return 1;
}

// An empty slot has handle 0, so selecting it binds fixed function while current still records the
// requested slot.
void shader_use(int slot)
{
    shader_slots &s = shader_state;
    if (slot < 0 || slot >= SHADER_SLOTS || slot == s.current)
        return;
    s.current = slot;
    s.switches++;
    if (glx_gl.UseProgramObjectARB) // fetched only by a probe inside a context
        glx_gl.UseProgramObjectARB(s.program[slot]);
}

void shader_set_envmat(const float m[9])
{
    shader_slots &s = shader_state;
    if (!s.program[SHADER_ENV] || !s.program[SHADER_NORM_ENV])
        return;
    float u[9];
    // The transpose is made here, so the uploads pass GL_FALSE: u[1] takes m[3] and u[3] takes
    // m[1].
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            u[3 * i + j] = m[i + 3 * j];
    if (s.envmat_env < 0)
        s.envmat_env = glx_gl.GetUniformLocationARB(s.program[SHADER_ENV], "envmat");
    if (s.envmat_norm_env < 0)
        s.envmat_norm_env = glx_gl.GetUniformLocationARB(s.program[SHADER_NORM_ENV], "envmat");
    // A uniform upload goes to the program in use, hence a selection before each one. Coming from
    // slot 0, this adds three to switches.
    shader_use(SHADER_ENV);
    glx_gl.UniformMatrix3fvARB(s.envmat_env, 1, GL_FALSE, u);
    shader_use(SHADER_NORM_ENV);
    glx_gl.UniformMatrix3fvARB(s.envmat_norm_env, 1, GL_FALSE, u);
    shader_use(SHADER_FIXED);
}
