// The rider's graphics resources: skins, part models with their variants,
// normal and specular maps, and the number plate.
//
// A skin whose file part holds two hyphens names a variant: the text from
// the first hyphen up to the second, so "rider_body-aaa-bbb.png" asks for
// the models "@rider_body-aaa.rk" and so on. The simulation never depends on
// these: without data or a GL context the handles simply stay empty, and
// the drawing skips what is missing.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/model.h"
#include "base/tex.h"
#include "base/util_alloc.h"
#include "base/util_console.h"
#include "sim/rider_private.h"
#include "sim/sim.h"

namespace {

// Returns a pointer into name itself, so the result lives as long as the caller's string and must
// not be freed.
const char *file_part(const char *name)
{
    const char *slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// A null b selects the one-argument form, so format needs exactly as many %s as there are non-null
// strings.
void warn(const char *format, const char *a, const char *b)
{
    // The callers cap their names with %.900s or twice %.450s, so a long path loses its tail but
    // the fixed words still fit: 20 characters plus 900 stay under 1000.
    char text[1000];
    if (b)
        snprintf(text, sizeof text, format, a, b);
    else
        snprintf(text, sizeof text, format, a);
    util_console_print(text);
}

// skin's file part with its extension replaced by suffix, or null.
char *with_suffix(const char *name, const char *suffix)
{
    const char *dot = strrchr(name, '.');
    // A slash after the last dot means the dot belongs to a folder, as in "v1.2/skin", and the
    // file itself has no extension to replace.
    if (!dot || strchr(dot, '/'))
        return nullptr;
    // The count starts at the beginning of name, so the folder is kept: "skins/red.png" with
    // "_norm.png" becomes "skins/red_norm.png". The caller frees the result.
    size_t n = (size_t)(dot - name);
    char *out = (char *)mem_alloc_or_die(n + strlen(suffix) + 1);
    memcpy(out, name, n);
    strcpy(out + n, suffix);
    return out;
}

// Tries all three suffixes on the skin before it turns to alt, so a map made for the skin wins
// over one made for the default. The order of suffixes is the order of preference, and 0 means
// that no map loaded.
uint32_t first_map(const char *skin, const char *alt, const char *const suffixes[3])
{
    const char *names[2] = {skin, alt};
    for (const char *name : names) {
        if (!name)
            continue;
        for (int i = 0; i < 3; i++) {
            char *n = with_suffix(name, suffixes[i]);
            uint32_t id = n ? tex_load(n) : 0;
            free(n);
            if (id)
                return id;
        }
    }
    return 0;
}

int shading_allows(int level)
{
    if (!sim_hook.shaders_on || !sim_hook.shaders_on())
        return 1;
    // The level is a minimum: normal maps ask for 2 and specular maps for 3, so with shaders on,
    // level 2 gives normal maps without specular ones.
    return sim_hook.model_shading_level && sim_hook.model_shading_level() >= level;
}

// Reads "[key:%f,%f,%f" from the options text into three bytes.
void plate_colour(const char *options, const char *key, uint8_t out[3])
{
    const char *at = options ? strstr(options, key) : nullptr;
    float c[3];
    // A missing key or fewer than three numbers leaves out untouched, so the plate keeps the
    // colour it already had.
    if (!at || sscanf(at + strlen(key), "%f,%f,%f", &c[0], &c[1], &c[2]) != 3)
        return;
    // Clamping comes before the conversion, since a float beyond the byte range must not reach the
    // cast. 0.5 becomes 127.
    for (int i = 0; i < 3; i++)
        out[i] = (uint8_t)(m_clampf(c[i], 0, 1) * 255);
}

// The skin names in use for one rider. The strings are borrowed; load_skins replaces an entry when
// it falls back, and the maps are then looked up by the replaced name.
struct skin_set {
    const char *bike, *wheels, *body, *head;
};

// Writes all six handles on each call, so a second call after a fallback leaves no part from the
// rejected skin's variant.
void load_bike_models(rider *r, const char *skin)
{
    const char *const *a = r->bike.assets;
    rider_assets *s = &r->assets;
    s->frame_model = rider_load_part_model(a[BIKE_FRAME_MODEL], skin, 1);
    s->side_plates_model = rider_load_part_model(a[BIKE_SIDE_PLATES_MODEL], skin, 1);
    s->fork_upper_model = rider_load_part_model(a[BIKE_FORK_UPPER_MODEL], skin, 1);
    s->front_plate_model = rider_load_part_model(a[BIKE_FRONT_PLATE_MODEL], skin, 1);
    s->fork_lower_model = rider_load_part_model(a[BIKE_FORK_LOWER_MODEL], skin, 1);
    s->swingarm_model = rider_load_part_model(a[BIKE_SWINGARM_MODEL], skin, 1);
}

void load_wheel_models(rider *r, const char *skin)
{
    const char *const *a = r->bike.assets;
    r->assets.front_wheel_model = rider_load_part_model(a[BIKE_FRONT_WHEEL_MODEL], skin, 1);
    r->assets.rear_wheel_model = rider_load_part_model(a[BIKE_REAR_WHEEL_MODEL], skin, 1);
}

void load_body_models(rider *r, const char *skin)
{
    const char *const *a = r->bike.assets;
    // The plate and body_fp_model load without a warning, and load_skins does not test them, so
    // their absence never rejects a skin.
    r->assets.rider_plate_model = rider_load_part_model(a[BIKE_RIDER_PLATE_MODEL], skin, 0);
    r->assets.body_model = rider_load_part_model(a[BIKE_BODY_MODEL], skin, 1);
    r->assets.body_fp_model = rider_load_part_model(a[BIKE_BODY_FP_MODEL], skin, 0);
}

// A skin that is missing, or whose main model is, falls back to the row's
// own texture and the models are loaded again with warnings.
void load_skins(rider *r, skin_set *k)
{
    const char *const *a = r->bike.assets;
    rider_assets *s = &r->assets;
    // A null skin name gives texture 0, which sends it down the same fallback path below as a
    // texture that failed to load.
    s->bike_texture = k->bike ? tex_load(k->bike) : 0;
    s->wheels_texture = k->wheels ? tex_load(k->wheels) : 0;
    s->body_texture = k->body ? tex_load(k->body) : 0;
    s->head_texture = k->head ? tex_load(k->head) : 0;
    load_bike_models(r, k->bike);
    load_wheel_models(r, k->wheels);
    load_body_models(r, k->body);
    s->head_model = rider_load_part_model(a[BIKE_HEAD_MODEL], k->head, 1);
    // Only the texture and the frame model decide here. A missing fork or swingarm model leaves
    // the skin in place with that handle null.
    if (!s->bike_texture || !s->frame_model) {
        k->bike = a[BIKE_TEXTURE];
        s->bike_texture = tex_load(k->bike);
        load_bike_models(r, k->bike);
    }
    // Wheels are replaced as a set: if one of the two models is missing, the texture and both
    // models are taken again from the row's own skin.
    if (!s->wheels_texture || !s->front_wheel_model || !s->rear_wheel_model) {
        k->wheels = a[BIKE_WHEELS_TEXTURE];
        s->wheels_texture = tex_load(k->wheels);
        load_wheel_models(r, k->wheels);
    }
    if (!s->body_texture || !s->body_model) {
        k->body = a[BIKE_BODY_TEXTURE];
        s->body_texture = tex_load(k->body);
        load_body_models(r, k->body);
    }
    if (!s->head_texture || !s->head_model) {
        k->head = a[BIKE_HEAD_TEXTURE];
        s->head_texture = tex_load(k->head);
        s->head_model = rider_load_part_model(a[BIKE_HEAD_MODEL], k->head, 1);
    }
}

void load_maps(const char *def, const char *skin, unsigned int *normal, unsigned int *specular)
{
    // The ".foo" extension is only a placeholder that with_suffix cuts off again. "@wheels.png"
    // with skin "x-aaa-bbb.png" gives "@wheels-aaa.foo", and then "@wheels-aaa_norm.seq" is tried.
    char *v = rider_model_variant_name(def, skin, ".foo");
    const char *alt = v ? v : def;
    *normal = rider_load_normal_map(skin, alt);
    *specular = rider_load_specular_map(skin, alt);
    free(v);
}

} // namespace

// Joins name without its extension, the skin's variant and the new extension. "@body.rk" with
// "red-aaa-bbb.png" and ".rk" copies 5 characters, then the 4 of "-aaa", giving "@body-aaa.rk".
// Null means there is no variant; otherwise the caller frees the string.
char *rider_model_variant_name(const char *name, const char *skin, const char *extension)
{
    if (!name || !skin)
        return nullptr;
    const char *dot = strrchr(name, '.');
    if (!dot || strchr(dot, '/'))
        return nullptr;
    // Only the file part is searched, so hyphens in folder names do not create a variant.
    const char *file = file_part(skin);
    const char *h1 = strchr(file, '-');
    const char *h2 = h1 ? strchr(h1 + 1, '-') : nullptr;
    if (!h2)
        return nullptr;
    // The length from h1 to h2 takes in the first hyphen and leaves out the second.
    size_t base = (size_t)(dot - name), var = (size_t)(h2 - h1);
    char *out = (char *)mem_alloc_or_die(base + var + strlen(extension) + 1);
    memcpy(out, name, base);
    memcpy(out + base, h1, var);
    strcpy(out + base + var, extension);
    return out;
}

// Does not fall back from a missing variant to the plain model. It returns null instead, which
// lets load_skins notice the failure and switch the whole skin.
mesh *rider_load_part_model(const char *name, const char *skin, int warn_missing)
{
    if (!name)
        return nullptr;
    char *v = skin ? rider_model_variant_name(name, skin, ".rk") : nullptr;
    if (!v) {
        mesh *m = model_load(name);
        if (!m && warn_missing)
            warn("Warning: Can't load %.900s", name, nullptr);
        return m;
    }
    mesh *m = model_load(v);
    const char *slash = strrchr(skin, '/');
    if (!m && slash) {
        // The second try looks beside the skin, so the model's own folder and a leading '@' are
        // dropped: "@body-aaa.rk" with skin "mods/red-aaa-bbb.png" becomes "mods/body-aaa.rk".
        const char *vf = file_part(v[0] == '@' ? v + 1 : v);
        size_t n = (size_t)(slash + 1 - skin);
        char *second = (char *)mem_alloc_or_die(n + strlen(vf) + 1);
        memcpy(second, skin, n);
        strcpy(second + n, vf);
        m = model_load(second);
        if (!m && warn_missing)
            warn("Warning: Can't load %.450s or %.450s", v, second);
        free(second);
    } else if (!m && warn_missing) {
        warn("Warning: Can't load %.900s", v, nullptr);
    }
    free(v);
    return m;
}

unsigned int rider_load_normal_map(const char *skin, const char *alternative)
{
    static const char *const suffixes[3] = {"_norm.seq", "_norm.png", "_norm.ppm"};
    return shading_allows(2) ? first_map(skin, alternative, suffixes) : 0;
}

unsigned int rider_load_specular_map(const char *skin, const char *alternative)
{
    static const char *const suffixes[3] = {"_spec.seq", "_spec.png", "_spec.ppm"};
    return shading_allows(3) ? first_map(skin, alternative, suffixes) : 0;
}

// The order matters: load_skins may rewrite k, the plate colours come from the bike texture that
// finally loaded, the plate is drawn with those colours, and the maps follow the final names in k.
void rider_load_assets(rider *r, const char *number_text, const char *body_skin,
                       const char *head_skin, const char *bike_skin, const char *wheels_skin)
{
    rider_assets *s = &r->assets;
    const char *const *a = r->bike.assets;
    skin_set k = {bike_skin, wheels_skin, body_skin, head_skin};
    load_skins(r, &k);
    const char *options = s->bike_texture ? tex_options(s->bike_texture) : nullptr;
    plate_colour(options, "[numberbackground:", s->plate_background);
    plate_colour(options, "[numberforeground:", s->plate_digits);
    strncpy(s->number_text, number_text ? number_text : "", RIDER_NUMBER_TEXT - 1);
    // strncpy writes no terminator when the number fills the field, so the last byte is set by
    // hand.
    s->number_text[RIDER_NUMBER_TEXT - 1] = 0;
    s->number_plate_texture = tex_make_text(s->number_text, RIDER_PLATE_SIZE, RIDER_PLATE_SIZE,
                                            s->plate_background, s->plate_digits);
    load_maps(a[BIKE_TEXTURE], k.bike, &s->bike_normal_map, &s->bike_specular_map);
    load_maps(a[BIKE_WHEELS_TEXTURE], k.wheels, &s->wheels_normal_map, &s->wheels_specular_map);
    load_maps(a[BIKE_BODY_TEXTURE], k.body, &s->body_normal_map, &s->body_specular_map);
    load_maps(a[BIKE_HEAD_TEXTURE], k.head, &s->head_normal_map, &s->head_specular_map);
}

// Models and textures belong to their managers (cached by name, purged by
// load generation); only the number plate is the rider's own.
void rider_free_assets(rider *r)
{
    tex_free_text(r->assets.number_plate_texture, RIDER_PLATE_SIZE, RIDER_PLATE_SIZE);
    // Clearing the handle keeps a later call from passing on the id of a texture already released.
    r->assets.number_plate_texture = 0;
}
