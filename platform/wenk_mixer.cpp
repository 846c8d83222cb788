// The software mixer: level lists, the level table, zero-crossing level
// changes, the voice budget and output conversion.
#include "platform/wenk_mixer.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Mixes the playing sounds one block at a time into integer accumulators and converts the sums to
// output samples. Volume and pan give each side's voice a target level, and a linked voice sits in
// the list for that level. wenk_mixer_mix_block walks the lists from loudest to silent, mix_voice
// adds bytes through the level table, mix_retire unlinks what has stopped or ended, and
// mix_convert clips. Play and stop leave flags for the next block to act on.
#define FRACTION_ONE 0x80000000u // 2^31: one byte of stepping

static signed char g_level_table[WENK_MIXER_LEVELS][256];
static int g_level_table_built = 0;

// Fills rows 1 to 31 once; row 0 stays zero from static storage, so level 0 is silence. Byte 128
// is the middle: at level 16, byte 200 gives 71 * 16 / 32 = 35 and byte 56 gives -35.
static void level_table_build(void)
{
    if (g_level_table_built)
        return;
    for (int L = 1; L < WENK_MIXER_LEVELS; L++) {
        g_level_table[L][128] = 0;
        for (int j = 1; j <= 127; j++) {
            g_level_table[L][128 + j] = (signed char)((j - 1) * L / 32);
            g_level_table[L][128 - j] = (signed char)-((j - 1) * L / 32);
        }
        g_level_table[L][0] = (signed char)-(127 * L / 32);
    }
    g_level_table_built = 1;
}

int wenk_mixer_level_value(int level, int v)
{
    level_table_build();
    if (level < 0 || level >= WENK_MIXER_LEVELS || v < 0 || v > 255)
        return 0;
    return g_level_table[level][v];
}

// --- lists ---

static void list_link(wenk_voice **head, wenk_voice *v)
{
    v->prev = nullptr;
    v->next = *head;
    if (*head)
        (*head)->prev = v;
    *head = v;
}

static void list_unlink(wenk_voice **head, wenk_voice *v)
{
    if (v->prev)
        v->prev->next = v->next;
    else
        *head = v->next;
    if (v->next)
        v->next->prev = v->prev;
    v->next = v->prev = nullptr;
}

void wenk_mixer_sound_link(wenk_mixer_sound *s)
{
    if (s->flags & WENK_MIXER_LINKED)
        return;
    wenk_mixer *m = s->mixer;
    // list records where the voice was really put, because target can change while it is linked.
    // On mono right.list stays -1, which makes unlinking pass over that side.
    s->left.list = s->left.target;
    list_link(&m->lists[0][s->left.list], &s->left);
    if (s->flags & WENK_MIXER_STEREO) {
        s->right.list = s->right.target;
        list_link(&m->lists[1][s->right.list], &s->right);
    }
    s->flags |= WENK_MIXER_LINKED;
}

void wenk_mixer_sound_unlink(wenk_mixer_sound *s)
{
    if (!(s->flags & WENK_MIXER_LINKED))
        return;
    wenk_mixer *m = s->mixer;
    if (s->left.list >= 0)
        list_unlink(&m->lists[0][s->left.list], &s->left);
    if (s->right.list >= 0)
        list_unlink(&m->lists[1][s->right.list], &s->right);
    s->left.list = s->right.list = -1;
    s->flags &= ~WENK_MIXER_LINKED;
}

// --- sounds ---

static wenk_sample_block *block_new(int length)
{
    wenk_sample_block *b = (wenk_sample_block *)malloc(sizeof *b + (size_t)length);
    if (!b)
        return nullptr;
    b->refs = 1;
    b->length = length;
    b->data = (unsigned char *)(b + 1);
    return b;
}

static void block_release(wenk_sample_block *b)
{
    if (b && --b->refs <= 0)
        free(b);
}

// Scales the volume by each side's share of the pan and shifts it down to a level. Volume 32767 at
// pan 0 gives 15 on both sides; at pan -32768 it gives 65535 * 32767 >> 26 = 31 on the left and 0
// on the right. A linked sound must then move to the lists of its new targets.
static void levels_update(wenk_mixer_sound *s)
{
    unsigned v = (unsigned)s->volume;
    s->left.target = (int)(((unsigned)(32767 - s->pan) * v) >> 26);
    s->right.target = (int)((v * (unsigned)(s->pan + 32768)) >> 26);
    if (s->flags & WENK_MIXER_LINKED) {
        wenk_mixer_sound_unlink(s);
        wenk_mixer_sound_link(s);
    }
}

static void voice_init(wenk_voice *v, wenk_mixer_sound *s)
{
    memset(v, 0, sizeof *v);
    v->sound = s;
    v->list = -1;
}

wenk_mixer_sound *wenk_mixer_sound_new(wenk_mixer *m, int length, const unsigned char *data,
                                       int rate)
{
    if (length < 1 || !data)
        return nullptr;
    level_table_build();
    int out_len = length;
    if (rate > 0) {
        // 1000 bytes at 11025 Hz become 4000 for a 44100 Hz mixer; 64 bits keep the product from
        // overflowing.
        int64_t n = (int64_t)length * m->rate / rate;
        out_len = n < 1 ? 1 : n > 0x7fffffff ? 0x7fffffff : (int)n;
    }
    wenk_mixer_sound *s = (wenk_mixer_sound *)calloc(1, sizeof *s);
    wenk_sample_block *b = block_new(out_len);
    if (!s || !b) {
        free(s);
        block_release(b);
        return nullptr;
    }
    if (rate > 0) {
        // Nearest earlier source byte for each output byte.
        for (int i = 0; i < out_len; i++)
            b->data[i] = data[(int64_t)i * length / out_len];
    } else {
        memcpy(b->data, data, (size_t)length);
    }
    voice_init(&s->left, s);
    voice_init(&s->right, s);
    s->mixer = m;
    s->block = b;
    s->output_rate = m->rate;
    // Resampled bytes are at the output rate, and with rate 0 they are taken to be, so playback
    // starts at one byte per sample.
    s->rate = m->rate;
    s->volume = 32767;
    s->pan = 0;
    s->flags = m->stereo ? WENK_MIXER_STEREO : 0;
    levels_update(s);
    return s;
}

wenk_mixer_sound *wenk_mixer_sound_clone(wenk_mixer_sound *s)
{
    wenk_mixer_sound *c = (wenk_mixer_sound *)malloc(sizeof *c);
    if (!c)
        return nullptr;
    *c = *s;
    c->block->refs++;
    c->flags &= ~(WENK_MIXER_LINKED | WENK_MIXER_RESTART | WENK_MIXER_STOP | WENK_MIXER_ENDED);
    // The copied voices still point at s and its list neighbours; without this reset, mixing or
    // unlinking the clone would change the original.
    c->left.sound = c->right.sound = c;
    c->left.next = c->left.prev = c->right.next = c->right.prev = nullptr;
    c->left.list = c->right.list = -1;
    // Level 0 lets the first mix take the target level at once, with no old half-wave to finish.
    c->left.level = c->right.level = 0;
    return c;
}

void wenk_mixer_sound_free(wenk_mixer_sound *s)
{
    if (!s)
        return;
    // The lists point into s itself, so it must leave them before its memory goes.
    wenk_mixer_sound_unlink(s);
    block_release(s->block);
    free(s);
}

int wenk_mixer_sound_play(wenk_mixer_sound *s)
{
    // A sound already linked keeps its place in the lists and only goes back to the start.
    // Clearing STOP cancels a stop that no mix has handled yet.
    s->flags |= WENK_MIXER_RESTART;
    s->flags &= ~(WENK_MIXER_STOP | WENK_MIXER_ENDED);
    wenk_mixer_sound_link(s);
    return 1;
}

void wenk_mixer_sound_stop(wenk_mixer_sound *s) { s->flags |= WENK_MIXER_STOP; }

void wenk_mixer_sound_set_rate(wenk_mixer_sound *s, int hz) { s->rate = hz; }

void wenk_mixer_sound_set_volume(wenk_mixer_sound *s, int volume)
{
    s->volume = volume < 0 ? 0 : volume > 32767 ? 32767 : volume;
    levels_update(s);
}

void wenk_mixer_sound_set_pan(wenk_mixer_sound *s, int pan)
{
    if (pan < -32768 || !(s->flags & WENK_MIXER_STEREO))
        pan = -32768;
    if (pan > 32767)
        pan = 32767;
    s->pan = pan;
    levels_update(s);
}

void wenk_mixer_sound_set_loop(wenk_mixer_sound *s, int flag)
{
    s->flags = (s->flags & ~WENK_MIXER_LOOP) | (flag & 1);
}

int wenk_mixer_sound_position(wenk_mixer_sound *s)
{
    // While a restart is pending, left.position still holds the old place.
    if ((s->flags & WENK_MIXER_LINKED) && !(s->flags & WENK_MIXER_RESTART))
        return s->left.position;
    return 0;
}

void wenk_mixer_sound_write(wenk_mixer_sound *s, int length, const unsigned char *data, int offset)
{
    int n = s->block->length;
    if (length <= 0 || !data)
        return;
    int64_t start = offset;
    // Only the last n bytes would survive in the ring. With n 100, length 250 and offset 30, data
    // moves on by 150 and start becomes 180, so 20 bytes land at 80 and the other 80 at 0.
    if (length > n) {
        data += length - n;
        start = (int64_t)offset + length - n;
        length = n;
    }
    // The second remainder brings a negative offset into range: -10 in a block of 100 becomes 90.
    int at = (int)(((start % n) + n) % n);
    int first = length < n - at ? length : n - at;
    memcpy(s->block->data + at, data, (size_t)first);
    memcpy(s->block->data, data + first, (size_t)(length - first));
}

// --- mixing ---

struct voice_step {
    int whole;         // bytes per output sample
    unsigned fraction; // 31-bit fraction per output sample
};

static voice_step step_of(const wenk_mixer_sound *s)
{
    int rate = s->rate > 0 ? s->rate : 0; // a negative rate would read before the data
    int out = s->output_rate > 0 ? s->output_rate : 1;
    voice_step st;
    st.whole = rate / out;
    // Dividing first keeps the product below 2^31, so the sum of two fractions in voice_advance
    // fits in 32 bits. 33075 Hz on a 22050 Hz output gives whole 1 and fraction 11025 * 97391,
    // just under half.
    st.fraction = (unsigned)(rate % out) * (FRACTION_ONE / (unsigned)out);
    return st;
}

// Steps one output sample: 1 on, 2 wrapped to the start (looping), 0 the
// data ended and the voice stops.
static int voice_advance(wenk_voice *v, const voice_step *st, int length)
{
    wenk_mixer_sound *s = v->sound;
    v->position += st->whole;
    v->fraction += st->fraction;
    if (v->fraction >= FRACTION_ONE) {
        v->fraction -= FRACTION_ONE;
        v->position++;
    }
    if (v->position < length)
        return 1;
    if (s->flags & WENK_MIXER_LOOP) {
        // One step can be longer than a short sound, hence a remainder and not a single
        // subtraction.
        v->position %= length;
        return 2;
    }
    v->position = 0;
    s->flags |= WENK_MIXER_ENDED;
    return 0;
}

static void mix_voice(wenk_voice *v, int *acc, int n, int audible)
{
    wenk_mixer_sound *s = v->sound;
    const unsigned char *data = s->block->data;
    int length = s->block->length;
    voice_step st = step_of(s);
    int new_level = (!audible || (s->flags & WENK_MIXER_STOP)) ? 0 : v->target;
    int i = 0, ended = 0, wrapped = 0; // ended: this voice's data ran out
    if (v->position >= length)
        v->position = 0;
    // A voice at level 0 has nothing to finish and changes at once. Otherwise bit 7, which tells
    // the upper half of the wave from the lower, shows where the signal crosses the middle.
    if (v->level && (new_level != v->level || (s->flags & WENK_MIXER_RESTART))) {
        // Finish the current half-wave at the old level.
        int top = data[v->position] & 0x80;
        const signed char *row = g_level_table[v->level];
        while (i < n && (data[v->position] & 0x80) == top) {
            acc[i++] += row[data[v->position]];
            int on = voice_advance(v, &st, length);
            ended = on == 0;
            if (on != 1) {
                wrapped = 1;
                break;
            }
        }
    }
    // A block that fills before the half-wave ends keeps the old level into
    // the next block, so a change waits for a real crossing or the data's end.
    if (i >= n && !wrapped && v->level && new_level != v->level && !(s->flags & WENK_MIXER_RESTART))
        return;
    v->level = new_level;
    if (s->flags & WENK_MIXER_RESTART) {
        v->position = 0;
        v->fraction = 0;
    }
    if (ended || i >= n)
        return;
    // A silent voice moves ahead without touching acc, so it is in about the right place if it
    // becomes audible again, and a sound that does not loop still ends. With 100 samples left at
    // half the output rate it moves 50 bytes.
    if (new_level == 0) {
        int64_t bytes = (int64_t)(n - i) * (s->rate > 0 ? s->rate : 0) /
                        (s->output_rate > 0 ? s->output_rate : 1);
        int64_t pos = v->position + bytes;
        if (pos < length)
            v->position = (int)pos;
        else if (s->flags & WENK_MIXER_LOOP)
            v->position = (int)(pos % length);
        else {
            v->position = 0;
            s->flags |= WENK_MIXER_ENDED;
        }
        return;
    }
    const signed char *row = g_level_table[new_level];
    while (i < n) {
        acc[i++] += row[data[v->position]];
        if (!voice_advance(v, &st, length))
            break;
    }
}

// Keeps the two sides in step and retires stopped and ended sounds.
static void mix_retire(wenk_mixer *m)
{
    // Linking puts the left voice of each sound in lists[0], mono or stereo, so this side alone
    // meets every linked sound once.
    for (int level = 0; level < WENK_MIXER_LEVELS; level++) {
        wenk_voice *v = m->lists[0][level];
        while (v) {
            // Unlinking clears v->next, so it has to be read first.
            wenk_voice *next = v->next;
            wenk_mixer_sound *s = v->sound;
            // Cleared only here, after both voices are mixed; clearing it in mix_voice would hide
            // the restart from the right side.
            s->flags &= ~WENK_MIXER_RESTART;
            s->right.position = s->left.position;
            s->right.fraction = s->left.fraction;
            if (s->flags & (WENK_MIXER_STOP | WENK_MIXER_ENDED)) {
                wenk_mixer_sound_unlink(s);
                s->flags &= ~(WENK_MIXER_STOP | WENK_MIXER_ENDED);
            }
            v = next;
        }
    }
}

// Clipping waits until all voices are summed, so opposite signals can cancel first. A sum of 200
// becomes 32512 or 255, and silence is 0 or 128.
static void mix_convert(wenk_mixer *m)
{
    int n = m->samples_per_block, sides = m->stereo ? 2 : 1;
    for (int i = 0; i < n; i++)
        for (int side = 0; side < sides; side++) {
            int s = side ? m->right[i] : m->left[i];
            int at = i * sides + side;
            if (m->sixteen_bit)
                ((int16_t *)m->output)[at] = (int16_t)(s < -126  ? -32512
                                                       : s > 126 ? 32512
                                                                 : s * 256);
            else
                ((unsigned char *)m->output)[at] = (unsigned char)(s < -127  ? 0
                                                                   : s > 126 ? 255
                                                                             : s + 128);
        }
}

void wenk_mixer_mix_block(wenk_mixer *m)
{
    int n = m->samples_per_block;
    level_table_build();
    memset(m->left, 0, sizeof(int) * (size_t)n);
    if (m->stereo)
        memset(m->right, 0, sizeof(int) * (size_t)n);
    int budget = m->budget;
    // Each side's voice costs one from the budget. With budget 3 and two stereo sounds at level 15
    // on both sides, the fourth voice met is mixed as inaudible; it still goes through mix_voice
    // so that its position keeps moving.
    for (int level = WENK_MIXER_LEVELS - 1; level >= 0; level--) {
        wenk_voice *l = m->lists[0][level];
        wenk_voice *r = m->stereo ? m->lists[1][level] : nullptr;
        while (l || r) {
            if (l) {
                int audible = budget > 0 && level > 0;
                budget -= audible;
                mix_voice(l, m->left, n, audible);
                l = l->next;
            }
            if (r) {
                int audible = budget > 0 && level > 0;
                budget -= audible;
                mix_voice(r, m->right, n, audible);
                r = r->next;
            }
        }
    }
    mix_retire(m);
    mix_convert(m);
}
