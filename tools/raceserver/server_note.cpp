// The log of repeated events: a flood of datagrams from one address, or
// from many, gives a few lines and a count, never a line per datagram.
#include <arpa/inet.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "tools/raceserver/server.h"

// What a count line says the left-out events were.
static const char *const kind_names[SERVER_NOTE_KINDS] = {
    "",
    "hellos of another protocol",
    "hellos while the server was full",
    "hellos from an address that holds its slots",
    "slots taken",
    "slots given up without client info",
    "wrong passwords",
    "chat lines over the allowance",
    "reliable messages not queued",
    "restart requests refused",
    "gate reports refused",
    "failed sends",
};

static uint32_t ip_of(const net_address *a) { return a ? a->addr.sin_addr.s_addr : 0; }

static int period_over(const server_state *s, uint32_t since)
{
    return s->tick - since >= SERVER_NOTE_TICKS;
}

static int seconds_since(const server_state *s, uint32_t since)
{
    return (int)((s->tick - since + 127) / 128);
}

// The count line of one source's left-out events, which are then none.
static void report_source(server_state *s, server_note_source *e)
{
    if (e->repeats > 0) {
        in_addr a;
        a.s_addr = e->ip;
        printf("%s: %d more %s in %d s\n", e->ip ? inet_ntoa(a) : "Server", e->repeats,
               kind_names[e->kind], seconds_since(s, e->since));
    }
    e->repeats = 0;
}

static void report_kind(server_state *s, int kind)
{
    server_note_kind *k = &s->note_kinds[kind];
    if (k->repeats > 0)
        printf("Other sources: %d more %s in %d s\n", k->repeats, kind_names[kind],
               seconds_since(s, k->since));
    k->repeats = 0;
}

// The source's record, taking a free one, one whose period is over or
// else the oldest (its count logged first).
static server_note_source *source_record(server_state *s, int kind, uint32_t ip, int *fresh)
{
    server_note_source *pick = nullptr;
    for (server_note_source &e : s->note_sources) {
        if (e.kind == kind && e.ip == ip) {
            *fresh = 0;
            return &e;
        }
        if (!pick || (pick->kind && (!e.kind || e.since - pick->since > 0x80000000u)))
            pick = &e;
    }
    if (pick->kind)
        report_source(s, pick);
    pick->kind = kind;
    pick->ip = ip;
    pick->since = s->tick;
    pick->repeats = 0;
    *fresh = 1;
    return pick;
}

void server_note(server_state *s, int kind, const net_address *from, const char *format, ...)
{
    if (kind <= 0 || kind >= SERVER_NOTE_KINDS)
        return;
    int fresh;
    server_note_source *e = source_record(s, kind, ip_of(from), &fresh);
    if (!fresh && !period_over(s, e->since)) {
        e->repeats++;
        return;
    }
    if (!fresh) {
        report_source(s, e);
        e->since = s->tick;
    }
    server_note_kind *k = &s->note_kinds[kind];
    if (period_over(s, k->since)) {
        report_kind(s, kind);
        k->since = s->tick;
        k->lines = 0;
    }
    if (k->lines >= SERVER_NOTE_LINES) {
        k->repeats++;
        return;
    }
    k->lines++;
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void server_notes_flush(server_state *s, int all)
{
    for (server_note_source &e : s->note_sources)
        if (e.kind && (all || period_over(s, e.since))) {
            report_source(s, &e);
            e.kind = 0;
        }
    for (int kind = 1; kind < SERVER_NOTE_KINDS; kind++)
        if (all || period_over(s, s->note_kinds[kind].since))
            report_kind(s, kind);
}
