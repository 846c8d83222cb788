// Loading a terrain from a track folder.
//
// "terrain.hf" starts with a text header "n c min max" (level count, cell
// size in feet, height range). When the byte after the header's white space
// is ':', side x side unsigned 16-bit little-endian samples follow, rows by
// z; otherwise the samples come from the 16-bit grey "terrain.png" (its last
// row and column repeat when it is smaller than the grid). A sample v is the
// height (max - min) * v / 65535 + min.
//
// Beside it: the shading ("shadingx2.ppm" at half intensity, else
// "shading.ppm" halved), the tile types ("tileinfo", else "texturelist"),
// the S x S "tilemap", the optional "shadows.pgm" (kept inverted) and the
// optional "decals" rows. Outside bytes are checked: a header outside the
// accepted sizes, short sample or tile data, a track without tile types, or
// a shading or shadow image of the wrong size fails the load, and the record
// is left empty.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/image.h"
#include "base/rmd160.h"
#include "base/scan.h"
#include "base/tex.h"
#include "base/util_alloc.h"
#include "base/util_console.h"
#include "platform/wenk_log.h"
#include "terrain/decal_index.h"
#include "terrain/terrain.h"
#include "terrain/terrain_gl.h"
#include "terrain/terrain_internal.h"
#include "terrain/terrain_lod.h"
#include "terrain/track_private.h"

// Defaults read during terrain_load: choose_mode takes the ground texture size from here, and
// load_heights copies the error scale into the record, so a change made after a load does not
// reach the loaded terrain by itself.
terrain_settings terrain_config = {128, 0.02f};

namespace {

const float SAMPLE_SCALE = 1.5259022e-05f; // 1/65535 as a float

void print(const char *text) { util_console_print(text); }

// snprintf returns the length it wanted to write, so a result of size or more means the path was
// cut short. That counts as failure, which keeps a truncated path from being opened.
int make_path(char *out, size_t size, const char *folder, const char *name)
{
    int n = snprintf(out, size, "%s/%s", folder, name);
    return n > 0 && (size_t)n < size;
}

void log_texture_memory(const char *when)
{
    if (wenk_debug_level() >= 1)
        wenk_log("%lu bytes texture memory used %s\n", (unsigned long)tex_memory_total(), when);
}

// Two finite limits can still be too far apart: -3e38 and 3e38 pass the single checks, but their
// difference overflows to infinity and would spoil every height. Equal limits are accepted and
// give flat ground.
int header_ok(int n, float c, float mn, float mx)
{
    return terrain_size_ok(n, c) && isfinite(mn) && isfinite(mx) && mn <= mx &&
           isfinite(mx - mn); // the heights spread over the range
}

// Reads the samples in blocks of up to 2048 and hashes the raw bytes before converting them. A
// short read returns 0 with the heights partly filled; terrain_load then frees the record.
int read_inline_samples(terrain *t, stream *s, rmd160_ctx *ctx)
{
    size_t total = (size_t)t->side * t->side;
    float range = t->max_height - t->min_height;
    uint8_t buf[4096];
    size_t done = 0;
    while (done < total) {
        size_t want = total - done;
        if (want > sizeof buf / 2)
            want = sizeof buf / 2;
        if (fs_read(s, buf, (int)(want * 2)) != (int)(want * 2))
            return 0;
        rmd160_update(ctx, buf, (uint32_t)(want * 2));
        for (size_t i = 0; i < want; i++) {
            // The low byte comes first: bytes 0x34 0x12 give 0x1234 = 4660. With a range of 0 to
            // 100, sample 65535 becomes about 100 and sample 0 exactly the minimum.
            unsigned v = buf[2 * i] | (buf[2 * i + 1] << 8);
            t->heights[done + i] = (range * (float)v * SAMPLE_SCALE) + t->min_height;
        }
        done += want;
    }
    return 1;
}

void read_png_samples(terrain *t, const char *folder, rmd160_ctx *ctx)
{
    char path[1100];
    uint16_t *px = nullptr;
    int w = 0, h = 0;
    size_t total = (size_t)t->side * t->side;
    // A missing or unreadable image does not fail the load. The ground becomes flat at the minimum
    // height, and nothing is added to the digest.
    if (!make_path(path, sizeof path, folder, "terrain.png") ||
        !img_read_png_grey16(path, &px, &w, &h) || w <= 0 || h <= 0) {
        for (size_t i = 0; i < total; i++)
            t->heights[i] = t->min_height;
        free(px);
        return;
    }
    float range = t->max_height - t->min_height;
    for (int iz = 0; iz < t->side; iz++) {
        // Rows in the image are w samples apart, not side. An image larger than the grid is
        // cropped to its first side x side samples; with a 128-wide image and a side of 129,
        // column 128 reads column 127 again.
        const uint16_t *row = px + (size_t)(iz < h ? iz : h - 1) * w;
        for (int ix = 0; ix < t->side; ix++) {
            uint16_t v = row[ix < w ? ix : w - 1];
            // Hashed low byte first, as the inline samples are stored, so the same samples give
            // the same digest from either source.
            uint8_t b[2] = {(uint8_t)(v & 0xff), (uint8_t)(v >> 8)};
            rmd160_update(ctx, b, 2);
            t->heights[(size_t)iz * t->side + ix] =
                (range * (float)v * SAMPLE_SCALE) + t->min_height;
        }
    }
    free(px);
}

// Closes the hash, so no samples can be added to ctx afterwards. The digest is only logged, never
// compared; 41 characters hold 20 bytes as hex and the terminator.
void log_sample_digest(rmd160_ctx *ctx)
{
    rmd160_final(ctx);
    if (wenk_debug_level() >= 2) {
        char hex[41];
        rmd160_to_hex(ctx->digest, hex);
        wenk_log("%s\n", hex);
    }
}

// Steps 1-5: header, samples, the level-of-detail arrays.
int load_heights(terrain *t, const char *folder)
{
    stream *s = terrain_open_file(folder, "terrain.hf", "rb", 1);
    if (!s)
        return 0;
    int n = 0;
    float c = 0, mn = 0, mx = 0;
    // The blank at the end of the format skips the white space after the fourth number, so that
    // the fs_getc below sees the byte that decides where the samples come from.
    if (fs_scanf(s, "%d %f %f %f ", &n, &c, &mn, &mx) < 4 || !header_ok(n, c, mn, mx)) {
        print("Bad height field parameters");
        print("Error reading heights");
        fs_close(s);
        return 0;
    }
    // Comes before the allocations because side and the node count follow from the level count.
    // The header check has already bounded n, which terrain_set_size does not do itself.
    terrain_set_size(t, n, c);
    t->error_scale = terrain_config.error_scale;
    t->max_height = mx;
    t->min_height = mn;
    size_t total = (size_t)t->side * t->side;
    int nodes = terrain_node_count(t);
    // One bit per node, rounded up to whole bytes: 85 nodes take 11 bytes.
    t->node_active = (uint8_t *)mem_alloc_or_die((size_t)(nodes + 7) / 8);
    memset(t->node_active, 0, (size_t)(nodes + 7) / 8);
    t->heights = (float *)mem_alloc_or_die(total * sizeof(float));
    rmd160_ctx ctx;
    rmd160_init(&ctx);
    int ok = 1;
    if (fs_getc(s) == ':')
        ok = read_inline_samples(t, s, &ctx);
    else
        read_png_samples(t, folder, &ctx);
    fs_close(s);
    // The arrays allocated so far stay in the record; terrain_load releases them with
    // terrain_free.
    if (!ok) {
        print("Error reading heights");
        return 0;
    }
    log_sample_digest(&ctx);
    t->node_thresholds = (float *)mem_alloc_or_die((size_t)nodes * sizeof(float));
    t->node_thresholds_next = (float *)mem_alloc_or_die((size_t)nodes * sizeof(float));
    memset(t->node_thresholds, 0, (size_t)nodes * sizeof(float));
    memset(t->node_thresholds_next, 0, (size_t)nodes * sizeof(float));
    // The error scale, heights and generation must be set by now, as the pass reads all three. The
    // largest int replaces the small per-frame budget, so the pass is not cut into slices at load
    // time.
    terrain_lod_precompute(t, 0x7fffffff);
    return 1;
}

// Must run before the low-detail textures and the decals, which depend on render_mode. If mode 3
// gets no framebuffer it drops to mode 1, not 2, and so does any unknown mode. Only mode 3 uses
// the full configured size: a setting of 512 stays 512 there and becomes 256 in the others.
void choose_mode(terrain *t, int mode)
{
    int setting = terrain_config.ground_texture_size;
    int capped = setting < 256 ? setting : 256;
    if (mode == 3 && (t->framebuffer = terrain_gl_create_framebuffer()) != 0) {
        t->render_mode = 3;
        t->ground_texture_size = setting;
        print("Terrain texture rendering with framebuffer objects");
    } else if (mode == 2) {
        t->render_mode = 2;
        t->ground_texture_size = capped;
        print("Terrain texture rendering with CopyTexSubImage");
    } else {
        t->render_mode = 1;
        t->ground_texture_size = capped;
        print("Terrain texture rendering with TexSubImage");
    }
}

int load_shading(terrain *t, const char *folder)
{
    int halve = 0;
    stream *s = terrain_open_file(folder, "shadingx2.ppm", "rb", 0);
    if (!s) {
        // Only this second try is marked as required, so a track without either file gets one
        // message, naming "shading.ppm".
        s = terrain_open_file(folder, "shading.ppm", "rb", 1);
        halve = 1;
    }
    if (!s)
        return 0;
    mip_pyramid *px = nullptr;
    int w = 0, h = 0;
    int ok = img_read_rgb_stream(s, &px, &w, &h);
    fs_close(s);
    if (!ok) {
        print("Error reading shading");
        free(px);
        return 0;
    }
    // The shading has one RGB triple per height sample, so its size must match the grid exactly;
    // unlike the height image it is neither cropped nor extended.
    if (w != t->side || h != t->side) {
        char msg[80];
        snprintf(msg, sizeof msg, "Bad shading dimensions (%dx%d)", w, h);
        print(msg);
        free(px);
        return 0;
    }
    size_t bytes = (size_t)w * h * 3;
    t->shading = (uint8_t *)mem_alloc_or_die(bytes);
    for (size_t i = 0; i < bytes; i++)
        t->shading[i] = halve ? px[i] >> 1 : px[i];
    free(px);
    return 1;
}

int load_tiles(terrain *t, const char *folder)
{
    stream *s = terrain_open_file(folder, "tileinfo", "rb", 0);
    if (s) {
        terrain_tileinfo_parse(t, s);
    } else {
        s = terrain_open_file(folder, "texturelist", "rb", 1);
        if (!s)
            return 0;
        terrain_texturelist_parse(t, s);
    }
    fs_close(s);
    // A "tileinfo" that opens but defines no types ends here too, without falling back to
    // "texturelist". Passing this test guarantees tile_count >= 1, which load_tilemap relies on.
    if (t->tile_count == 0) {
        print("No ground tile types defined");
        return 0;
    }
    return 1;
}

int load_tilemap(terrain *t, const char *folder)
{
    stream *s = terrain_open_file(folder, "tilemap", "rb", 1);
    if (!s)
        return 0;
    int tiles = terrain_tiles_per_side(t);
    size_t bytes = (size_t)tiles * tiles;
    t->tile_map = (uint8_t *)mem_alloc_or_die(bytes);
    int got = fs_read(s, t->tile_map, (int)bytes);
    fs_close(s);
    if (got != (int)bytes) {
        print("Error reading tilemap");
        return 0;
    }
    // Pulls unknown types back to the last one, so that each map byte is a valid tile index: with
    // 5 types, a byte of 9 becomes 4. With a tile_count of 0 the subtraction would wrap to 255.
    for (size_t i = 0; i < bytes; i++)
        if (t->tile_map[i] >= t->tile_count)
            t->tile_map[i] = (uint8_t)(t->tile_count - 1);
    return 1;
}

int load_shadows(terrain *t, const char *folder)
{
    size_t total = (size_t)t->side * t->side;
    stream *s = terrain_open_file(folder, "shadows.pgm", "rb", 0);
    // Without the file the map is all zero, the same as an all-white image after the inversion
    // below (255 - 255 = 0).
    if (!s) {
        t->shadows = (uint8_t *)mem_alloc_or_die(total);
        memset(t->shadows, 0, total);
        return 1;
    }
    uint8_t *grey = nullptr;
    int w = 0, h = 0;
    int ok = img_read_pgm(s, &grey, &w, &h);
    fs_close(s);
    if (!ok) {
        print("Error reading shadows");
        free(grey);
        return 0;
    }
    if (w != t->side || h != t->side) {
        wenk_log("Bad shadow dimensions (%dx%d)\n", w, h);
        free(grey);
        return 0;
    }
    t->shadows = (uint8_t *)mem_alloc_or_die(total);
    for (size_t i = 0; i < total; i++)
        t->shadows[i] = (uint8_t)(255 - grey[i]);
    free(grey);
    return 1;
}

// Decals cannot fail the load. Reading stops at the first row that does not match the format or
// has a number out of range, and the rows before it are kept.
void load_decals(terrain *t, const char *folder)
{
    stream *s = terrain_open_file(folder, "decals", "rb", 0);
    if (!s)
        return;
    decal_grid_init(t);
    char name[1024];
    decal d;
    memset(&d, 0, sizeof d);
    while (fs_scanf(s, "[ %f %f ] %f %f %f %1023s ", &d.x, &d.z, &d.angle, &d.size, &d.aspect,
                    name) == 6) {
        float v[5] = {d.x, d.z, d.angle, d.size, d.aspect};
        if (!track_finite(v, 5)) {
            track_refuse_row("decals", "a number out of range");
            break;
        }
        // d is reused for each row, so the image of the previous row must be cleared first;
        // otherwise a failed load could pass the test below with the old image.
        d.pixels = nullptr;
        d.texture = 0;
        // Mode 1 keeps the decal as pixels in memory, the other modes as a texture. A row whose
        // image gives neither is skipped and reading goes on.
        if (t->render_mode == 1) {
            if (!terrain_tex_load_image(name, &d.pixels, &d.width, &d.height))
                d.pixels = nullptr;
        } else {
            d.texture = terrain_tex_load(name);
        }
        if (!d.pixels && !d.texture)
            continue;
        d.sin = sinf(d.angle);
        d.cos = cosf(d.angle);
        util_array_append(&t->decals, &d);
    }
    fs_close(s);
    // Runs once after the last row, when the list of decals is complete.
    decal_grid_rebuild(t);
}

} // namespace

// Returns null when the path is too long or the file does not open, and prints a message only if
// the file is required. The 950-character limit leaves room for the text around the path in msg.
stream *terrain_open_file(const char *folder, const char *name, const char *mode, int required)
{
    char path[1100];
    stream *s = make_path(path, sizeof path, folder, name) ? fs_open(path, mode) : nullptr;
    if (!s && required) {
        char msg[1000];
        snprintf(msg, sizeof msg, "Can't open '%.950s'", path);
        print(msg);
    }
    return s;
}

// Frees the old terrain before reading anything, so a failed load does not bring it back. The
// steps depend on each other: the heights set the grid size that the images are checked against,
// the tile types bound the tile map, and the low-detail textures are built from the shading. Each
// failure ends in terrain_free, which leaves an empty record.
int terrain_load(terrain *t, const char *folder, int mode)
{
    terrain_free(t);
    if (!load_heights(t, folder)) {
        terrain_free(t);
        return 0;
    }
    choose_mode(t, mode);
    if (!load_shading(t, folder))
        goto fail;
    log_texture_memory("before ground tiles loaded");
    if (!load_tiles(t, folder))
        goto fail;
    log_texture_memory("after ground tiles loaded");
    if (!load_tilemap(t, folder))
        goto fail;
    terrain_build_low_detail(t);
    log_texture_memory("after low detail ground textures");
    if (!load_shadows(t, folder))
        goto fail;
    terrain_build_placeholders(t);
    load_decals(t, folder);
    return 1;
fail:
    terrain_free(t);
    return 0;
}
