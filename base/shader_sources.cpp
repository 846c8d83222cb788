// GLSL 1.10 sources of the five built-in programs.
//
// Lighting is light 0 as a directional light (its eye-space position is the
// direction), the fixed-function material and the exponential fog. The
// environment lookup matches the processor path of the model drawing:
// straight up in the middle of the image, the horizon on the circle of
// radius 0.25, straight down on the rim (with +x taken when the direction
// has no horizontal part).
#include "base/shader.h"

// Holds the program texts as string constants and hands them out by slot number. The vertex
// shaders are written as plain code that GLSL turns into a string, while the fragment shaders are
// joined from string literals, which lets them share the macros for normal mapping, lighting with
// fog and environment lookup. Those macros work on names of the surrounding main: the varyings and
// samplers they read must be declared, and the lighting and environment pieces need the normal n
// set before them. A varying must have the same type in both shaders of a program, or linking
// fails.
#define GLSL(text) "#version 110\n" #text "\n"

namespace {

// The shader is a single macro argument, so a comma outside parentheses would split it; each
// varying therefore has its own declaration. Line breaks become spaces, which puts everything
// after the #version line on one line in compiler logs.
const char *lit_vertex =
    GLSL(varying vec3 N; varying vec3 P; varying vec4 D; varying vec4 A; void main() {
        gl_Position = ftransform();
        vec4 p = gl_ModelViewMatrix * gl_Vertex;
        P = p.xyz / p.w;
        N = normalize(gl_NormalMatrix * gl_Normal);
        D = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
        // A also supplies the final alpha, because the fragment stage adds D to rgb only.
        A = gl_FrontMaterial.ambient * gl_LightSource[0].ambient +
            gl_LightModel.ambient * gl_FrontMaterial.ambient;
        // Two alpha products are summed: with all ambient alphas at 1 the sum is 2, which is cut
        // back to 1.
        A.a = min(A.a, 1.0);
        gl_TexCoord[0] = gl_MultiTexCoord0;
    });

// The tangent of texture set 1 in eye space, beside the lit inputs.
const char *norm_lit_vertex = GLSL(varying vec3 N; varying vec3 P; varying vec4 D; varying vec4 A;
                                   varying vec3 T; void main() {
                                       gl_Position = ftransform();
                                       vec4 p = gl_ModelViewMatrix * gl_Vertex;
                                       P = p.xyz / p.w;
                                       N = normalize(gl_NormalMatrix * gl_Normal);
                                       // The tangent goes through the normal matrix like the
                                       // normal; NORMAL_MAP makes the two perpendicular again for
                                       // each fragment.
                                       T = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);
                                       D = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
                                       A = gl_FrontMaterial.ambient * gl_LightSource[0].ambient +
                                           gl_LightModel.ambient * gl_FrontMaterial.ambient;
                                       A.a = min(A.a, 1.0);
                                       gl_TexCoord[0] = gl_MultiTexCoord0;
                                   });

// Both parameters are string literals holding GLSL expressions. A surface turned away from the
// light (d below 0) loses its highlight as well as its diffuse part. Specular is added after the
// texture multiplication, so the texture does not tint it. The constant is 1 / ln 2, which makes
// exp2 yield e^(-density * z): density 0.01 at z = 100 gives f = 0.37, so 37% surface colour and
// 63% fog colour. Alpha is not fogged.
#define LIGHT_AND_FOG(SPEC_RGB, EXPONENT)                                                \
    "  vec3 l = normalize(gl_LightSource[0].position.xyz);\n"                            \
    "  float d = dot(n, l);\n"                                                           \
    "  float r = max(dot(reflect(normalize(P), n), l), 0.0);\n"                          \
    "  if (d < 0.0) { d = 0.0; r = 0.0; }\n"                                             \
    "  vec4 c = A;\n"                                                                    \
    "  c.rgb += D.rgb * d;\n"                                                            \
    "  c *= texture2D(tex, gl_TexCoord[0].st);\n"                                        \
    "  c.rgb += " SPEC_RGB " * gl_LightSource[0].specular.rgb * pow(r, " EXPONENT ");\n" \
    "  float z = gl_FragCoord.z / gl_FragCoord.w;\n"                                     \
    "  float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * z), 0.0, 1.0);\n"     \
    "  c.rgb = gl_Fog.color.rgb * (1.0 - f) + c.rgb * f;\n"                              \
    "  gl_FragColor = c;\n"

// Builds a basis from the interpolated normal m, the tangent with its part along m removed, and
// their cross product, then turns the map's vector into eye space as n. Texels are spread from
// 0..1 to -1..1, so (0.5, 0.5, 1) becomes (0, 0, 1) and leaves n equal to m. The tangent must be
// neither zero nor parallel to the normal, or t has no direction.
#define NORMAL_MAP                                                     \
    "  vec3 m = normalize(N);\n"                                       \
    "  vec3 t = normalize(T - m * dot(m, T));\n"                       \
    "  vec3 b = cross(m, t);\n"                                        \
    "  vec3 k = texture2D(nmap, gl_TexCoord[0].st).rgb * 2.0 - 1.0;\n" \
    "  vec3 n = normalize(t * k.x + b * k.y + m * k.z);\n"

// N is normalised again, because interpolating between unit normals shortens them.
const char *lit_fragment = "#version 110\n"
                           "uniform sampler2D tex;\n"
                           "varying vec3 N; varying vec3 P; varying vec4 D; varying vec4 A;\n"
                           "void main() {\n"
                           "  vec3 n = normalize(N);\n" LIGHT_AND_FOG(
                               "gl_FrontMaterial.specular.rgb", "gl_FrontMaterial.shininess") "}\n";

const char *norm_lit_fragment =
    "#version 110\n"
    "uniform sampler2D tex; uniform sampler2D nmap;\n"
    "varying vec3 N; varying vec3 P; varying vec4 D; varying vec4 A; varying vec3 T;\n"
    "void main() {\n" NORMAL_MAP LIGHT_AND_FOG("gl_FrontMaterial.specular.rgb",
                                               "gl_FrontMaterial.shininess") "}\n";

// A fully opaque specular texel selects the material's own exponent.
const char *norm_spec_lit_fragment =
    "#version 110\n"
    "uniform sampler2D tex; uniform sampler2D nmap; uniform sampler2D smap;\n"
    "varying vec3 N; varying vec3 P; varying vec4 D; varying vec4 A; varying vec3 T;\n"
    "void main() {\n" NORMAL_MAP "  vec4 s = texture2D(smap, gl_TexCoord[0].st);\n"
    "  float e = s.a * 128.0 + 0.125;\n"
    "  if (e >= 127.875) e = gl_FrontMaterial.shininess;\n" LIGHT_AND_FOG("s.rgb", "e") "}\n";

const char *env_vertex = GLSL(varying vec3 N; varying vec3 P; void main() {
    gl_Position = ftransform();
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    P = p.xyz / p.w;
    N = normalize(gl_NormalMatrix * gl_Normal);
    // No light is computed for this program; the current colour passes through and multiplies the
    // environment texel.
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
});

// As "env" but the position keeps its w, beside the tangent for the normal map.
const char *norm_env_vertex = GLSL(varying vec3 N; varying vec3 P; varying vec3 T; void main() {
    gl_Position = ftransform();
    // With an affine modelview matrix and a vertex w of 1 this equals the divided form in "env".
    P = (gl_ModelViewMatrix * gl_Vertex).xyz;
    N = normalize(gl_NormalMatrix * gl_Normal);
    T = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
});

// The reflected view ray is turned by envmat, then its angle from +y, divided by 2 pi, becomes the
// distance from the image centre. For v = (1, 0, 0) the angle is pi / 2, giving 0.25 and uv =
// (0.75, 0.5). The h test avoids dividing by zero for a vertical ray, and the clamp keeps rounding
// from pushing v.y outside the range of acos. Nothing here applies fog.
#define ENV_LOOKUP                                                               \
    "  vec3 v = normalize(envmat * reflect(P, n));\n"                            \
    "  float h = length(v.xz);\n"                                                \
    "  vec2 dir = h > 0.0 ? v.xz / h : vec2(1.0, 0.0);\n"                        \
    "  vec2 uv = dir * acos(clamp(v.y, -1.0, 1.0)) / 6.283185307179586 + 0.5;\n" \
    "  gl_FragColor = texture2D(tex, uv) * gl_Color;\n"

const char *env_fragment = "#version 110\n"
                           "uniform sampler2D tex; uniform mat3 envmat;\n"
                           "varying vec3 N; varying vec3 P;\n"
                           "void main() {\n"
                           "  vec3 n = normalize(N);\n" ENV_LOOKUP "}\n";

// NORMAL_MAP has to come first, as it declares the n that ENV_LOOKUP reflects about.
const char *norm_env_fragment =
    "#version 110\n"
    "uniform sampler2D tex; uniform sampler2D nmap; uniform mat3 envmat;\n"
    "varying vec3 N; varying vec3 P; varying vec3 T;\n"
    "void main() {\n" NORMAL_MAP ENV_LOOKUP "}\n";

struct program_source {
    const char *name, *vertex, *fragment;
};

// Indexed by slot, so the order must follow the SHADER_ constants. "norm_spec_lit" shares the
// vertex shader of "norm_lit", since only its fragment stage differs.
const program_source programs[SHADER_SLOTS] = {
    {"fixed", nullptr, nullptr},
    {"lit", lit_vertex, lit_fragment},
    {"env", env_vertex, env_fragment},
    {"norm_lit", norm_lit_vertex, norm_lit_fragment},
    {"norm_env", norm_env_vertex, norm_env_fragment},
    {"norm_spec_lit", norm_lit_vertex, norm_spec_lit_fragment},
};

} // namespace

// Null for slot 0, which has no source, and for a slot out of range. The text is a constant that
// the caller must not free.
const char *shader_vertex_source(int slot)
{
    return slot > 0 && slot < SHADER_SLOTS ? programs[slot].vertex : nullptr;
}

const char *shader_fragment_source(int slot)
{
    return slot > 0 && slot < SHADER_SLOTS ? programs[slot].fragment : nullptr;
}

// Unlike the source accessors, this accepts slot 0 and returns "fixed" for it.
const char *shader_program_name(int slot)
{
    return slot >= 0 && slot < SHADER_SLOTS ? programs[slot].name : nullptr;
}
