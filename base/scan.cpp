// The formatted reader. Every byte is looked at through the stream's one
// pushed-back byte, so a byte that stops a conversion stays for the next
// read. Integers wrap in 32 bits; floats accumulate in long double and are
// scaled by a product of exact powers of ten built from the exponent's
// binary digits.
//
// Conversion results: 1 success, 0 matching failure (the call returns the
// assignments so far), -1 input failure (the input ended where the
// conversion needed its first byte: the assignments so far, or -1 for none).
#include "base/scan.h"

#include <stdint.h>
#include <string.h>

#include "platform/wenk.h"

enum { SCAN_NO_WIDTH = 1000000 };

static int scan_peek(stream *s)
{
    if (s->pushed_back >= 0)
        return s->pushed_back;
    int c = fs_getc(s);
    if (c >= 0)
        s->pushed_back = c;
    return c;
}

static void scan_take(stream *s) { s->pushed_back = -1; }

static uint32_t scan_consumed(const stream *s)
{
    return s->position - (s->pushed_back >= 0 ? 1 : 0);
}

static int is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static int is_digit(int c) { return c >= '0' && c <= '9'; }

// Skips white space; 1 when a byte follows, 0 at the end of input.
static int skip_space(stream *s)
{
    int c;
    while ((c = scan_peek(s)) >= 0 && is_space(c))
        scan_take(s);
    return c >= 0;
}

static int digit_value(int c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

int fs_scan_int(stream *s, va_list *args, int base, int width, int flags)
{
    if (width <= 0)
        width = SCAN_NO_WIDTH;
    int c = scan_peek(s);
    if (c < 0)
        return -1;
    int negative = 0;
    if (c == '-' || c == '+') {
        negative = c == '-';
        scan_take(s);
        width--;
    }
    int digits = 0;
    if (base == 0) {
        c = scan_peek(s);
        if (c >= '1' && c <= '9') {
            base = 10;
        } else if (c == '0' && width > 0) {
            scan_take(s);
            width--;
            c = scan_peek(s);
            if ((c == 'x' || c == 'X') && width > 0) {
                scan_take(s);
                width--;
                base = 16;
            } else {
                base = 8;
                digits = 1;
            }
        } else {
            return 0;
        }
    }
    uint32_t value = 0;
    while (width > 0) {
        c = scan_peek(s);
        int d = c < 0 ? 99 : digit_value(c);
        if (d >= base)
            break;
        scan_take(s);
        width--;
        value = value * (uint32_t)base + (uint32_t)d;
        digits++;
    }
    if (digits == 0)
        return 0;
    if (negative)
        value = 0u - value;
    if (!(flags & FS_SCAN_SUPPRESS)) {
        if (flags & FS_SCAN_SHORT)
            *va_arg(*args, short *) = (short)(uint16_t)value;
        else
            *va_arg(*args, int *) = (int)value;
    }
    return 1;
}

// 10^(4096 >> i) for i = 0..12.
static const long double scan_powers[13] = {
    1e4096L, 1e2048L, 1e1024L, 1e512L, 1e256L, 1e128L, 1e64L, 1e32L, 1e16L, 1e8L, 1e4L, 1e2L, 1e1L};

static long double power_of_ten(int e)
{
    long double p = 1.0L;
    for (; e >= 4096; e -= 4096)
        p *= scan_powers[0];
    for (int i = 1; i < 13; i++)
        if (e & (4096 >> i))
            p *= scan_powers[i];
    return p;
}

// Takes the next byte when it passes test and width allows; 1 when taken.
static int take_if(stream *s, int *left, int c, int ok)
{
    if (!ok || *left == 0 || c < 0)
        return 0;
    scan_take(s);
    if (*left > 0)
        (*left)--;
    return 1;
}

// "%f": width (when given) counts every byte taken.
static int scan_float(stream *s, va_list *args, int width, int size, int suppress)
{
    if (!skip_space(s))
        return -1;
    int left = width > 0 ? width : -1;
    int c = scan_peek(s);
    int negative = c == '-';
    take_if(s, &left, c, c == '-' || c == '+');
    long double m = 0.0L;
    int e = 0, digits = 0, point = 0;
    for (;;) {
        c = scan_peek(s);
        if (is_digit(c) && take_if(s, &left, c, 1)) {
            m = m * 10.0L + (c - '0');
            digits++;
            e -= point;
        } else if (c == '.' && !point && take_if(s, &left, c, 1)) {
            point = 1;
        } else {
            break;
        }
    }
    c = scan_peek(s);
    if (take_if(s, &left, c, c == 'e' || c == 'E')) {
        c = scan_peek(s);
        int minus = c == '-';
        take_if(s, &left, c, c == '-' || c == '+');
        int x = 0;
        while (is_digit(c = scan_peek(s)) && take_if(s, &left, c, 1))
            if (x < 100000)
                x = x * 10 + (c - '0');
        e += minus ? -x : x;
    }
    if (!digits && !point)
        return 0;
    long double r = 0.0L;
    if (m != 0.0L) {
        long double p = power_of_ten(e < 0 ? -e : e);
        r = e >= 0 ? m * p : (1.0L / p) * m;
    }
    if (negative)
        r = -r;
    if (!suppress) {
        if (size == 0)
            *va_arg(*args, float *) = (float)r;
        else if (size == 1)
            *va_arg(*args, double *) = (double)r;
        else
            *va_arg(*args, long double *) = r;
    }
    return 1;
}

// Takes characters while they are in member (null: while not white space),
// at most width of them (0 or less: no limit), into out when not null, then
// ends out. The count taken.
static int take_run(stream *s, char *out, int width, const unsigned char *member)
{
    int n = 0, c;
    while ((width <= 0 || n < width) && (c = scan_peek(s)) >= 0 &&
           (member ? member[c] : !is_space(c))) {
        scan_take(s);
        if (out)
            out[n] = (char)c;
        n++;
    }
    if (out)
        out[n] = 0;
    return n;
}

static int scan_text(stream *s, va_list *args, int width, int suppress)
{
    if (!skip_space(s))
        return -1;
    take_run(s, suppress ? NULL : va_arg(*args, char *), width, NULL);
    return 1;
}

static int scan_chars(stream *s, va_list *args, int width, int suppress)
{
    char *out = suppress ? NULL : va_arg(*args, char *);
    if (width <= 0)
        width = 1;
    for (int n = 0; n < width; n++) {
        int c = scan_peek(s);
        if (c < 0)
            return -1;
        scan_take(s);
        if (out)
            out[n] = (char)c;
    }
    return 1;
}

// Reads the set after "[" into member; the format just past "]", or null
// when the format ends inside the set.
static const char *parse_set(const char *f, unsigned char member[256])
{
    int negate = *f == '^';
    if (negate)
        f++;
    memset(member, 0, 256);
    if (!*f)
        return NULL;
    member[(unsigned char)*f++] = 1;
    while (*f && *f != ']') {
        unsigned char lo = (unsigned char)f[-1];
        if (*f == '-' && f[1] && f[1] != ']') {
            for (int c = lo; c <= (unsigned char)f[1]; c++)
                member[c] = 1;
            f += 2;
        } else {
            member[(unsigned char)*f++] = 1;
        }
    }
    if (!*f)
        return NULL;
    if (negate)
        for (int c = 0; c < 256; c++)
            member[c] = !member[c];
    return f + 1;
}

static int scan_set(stream *s, va_list *args, const unsigned char member[256], int width,
                    int suppress)
{
    int c = scan_peek(s);
    if (c < 0)
        return -1;
    char *out = suppress ? NULL : va_arg(*args, char *);
    return take_run(s, out, width > 0 ? width : SCAN_NO_WIDTH, member) > 0;
}

struct scan_item {
    int width;    // 0 when none was given
    int suppress; // "*"
    int is_short; // "h"
    int size;     // float target: 0 float, 1 double, 2 long double
};

static const char *parse_prefix(const char *f, scan_item *item)
{
    *item = {0, 0, 0, 0};
    int longs = 0;
    for (;; f++) {
        if (is_digit(*f)) {
            if (item->width < SCAN_NO_WIDTH)
                item->width = item->width * 10 + (*f - '0');
        } else if (*f == '*') {
            item->suppress = 1;
        } else if (*f == 'h') {
            item->is_short = 1;
        } else if (*f == 'l') {
            item->size = ++longs >= 2 ? 2 : (item->size > 1 ? 2 : 1);
        } else if (*f == 'L' || *f == 'q') {
            item->size = 2;
        } else {
            return f;
        }
    }
}

static int int_base(char conv)
{
    switch (conv) {
    case 'd': return 10;
    case 'i': return 0;
    case 'o': return 8;
    case 'x':
    case 'X': return 16;
    default: return -1;
    }
}

// What one format item did to the call.
enum scan_result {
    SCAN_ASSIGNED,  // a conversion matched (counted unless suppressed)
    SCAN_UNCOUNTED, // matched, never counted ("%%", "%n", literals)
    SCAN_NO_MATCH,  // matching failure: return the assignments
    SCAN_INPUT_END, // input failure: the assignments, or -1 for none
    SCAN_STOP,      // the format ends the call here: return the assignments
    SCAN_MISMATCH,  // a literal did not match: return -1
};

// One conversion after its prefix; *f is just past the conversion
// character and moves past a scan set.
static scan_result scan_conversion(stream *s, va_list *args, char conv, const scan_item *item,
                                   const char **f, uint32_t start, const char *format)
{
    if (conv == '%') {
        if (scan_peek(s) != '%')
            return SCAN_MISMATCH;
        scan_take(s);
        return SCAN_UNCOUNTED;
    }
    if (conv == 'n') {
        uint32_t n = scan_consumed(s) - start;
        if (item->suppress)
            return SCAN_UNCOUNTED;
        if (item->is_short)
            *va_arg(*args, short *) = (short)n;
        else
            *va_arg(*args, int *) = (int)n;
        return SCAN_UNCOUNTED;
    }
    if ((conv == 's' || conv == '[') && !item->suppress && item->width == 0) {
        // Without a width the text could run past its buffer.
        wenk_log("Warning: scan format \"%.100s\" stores text without a width\n", format);
        return SCAN_STOP;
    }
    int r;
    int base = int_base(conv);
    if (base >= 0) {
        int flags = (item->suppress ? FS_SCAN_SUPPRESS : 0) | (item->is_short ? FS_SCAN_SHORT : 0);
        r = skip_space(s) ? fs_scan_int(s, args, base, item->width, flags) : -1;
    } else if (conv == 'f') {
        r = scan_float(s, args, item->width, item->size, item->suppress);
    } else if (conv == 's') {
        r = scan_text(s, args, item->width, item->suppress);
    } else if (conv == 'c') {
        r = scan_chars(s, args, item->width, item->suppress);
    } else if (conv == '[') {
        unsigned char member[256];
        *f = parse_set(*f, member);
        if (!*f)
            return SCAN_STOP;
        r = scan_set(s, args, member, item->width, item->suppress);
    } else {
        return SCAN_STOP; // unsupported conversion
    }
    if (r < 0)
        return SCAN_INPUT_END;
    if (r == 0)
        return SCAN_NO_MATCH;
    return item->suppress ? SCAN_UNCOUNTED : SCAN_ASSIGNED;
}

// One literal byte of the format.
static scan_result scan_literal(stream *s, char want)
{
    int c = scan_peek(s);
    if (c < 0 || c != (unsigned char)want)
        return SCAN_MISMATCH;
    scan_take(s);
    return SCAN_UNCOUNTED;
}

int fs_vscanf(stream *s, const char *format, va_list ap)
{
    va_list args;
    va_copy(args, ap);
    uint32_t start = scan_consumed(s);
    int assigned = 0;
    const char *f = format;
    scan_result r = SCAN_UNCOUNTED;
    while ((r == SCAN_ASSIGNED || r == SCAN_UNCOUNTED) && *f) {
        if (is_space((unsigned char)*f)) {
            skip_space(s);
            f++;
            continue;
        }
        if (*f != '%') {
            r = scan_literal(s, *f++);
            continue;
        }
        scan_item item;
        f = parse_prefix(f + 1, &item);
        char conv = *f;
        if (!conv)
            break;
        f++;
        r = scan_conversion(s, &args, conv, &item, &f, start, format);
        if (r == SCAN_ASSIGNED)
            assigned++;
    }
    va_end(args);
    if (r == SCAN_MISMATCH || (r == SCAN_INPUT_END && assigned == 0))
        return -1;
    return assigned;
}

int fs_scanf(stream *s, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int r = fs_vscanf(s, format, ap);
    va_end(ap);
    return r;
}
