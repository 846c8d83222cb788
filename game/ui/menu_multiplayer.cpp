// Multiplayer: the Server field with its history, Connect or Disconnect,
// Request Restart and, while racing, the table of the riders on the server.
// The connection itself is the network client's: Connect hands it the
// Server text as its target and the frame loop's pump does the rest.
#include "game/ui/menu.h"

#include <stdio.h>
#include <string.h>

#include "base/font.h"
#include "net/net.h"

// Draws the multiplayer screen and acts on its keys. The enum numbers the rows after row 0, which
// goes back, and menu.row ties the parts together: drawing highlights that row and the key handler
// dispatches on it, once menu_move_row has had first refusal. The server text is both typed into
// and replaced from the history, where menu.server_history_position is the slot last taken, or -1
// when browsing has not begun. Connecting stores the text in the history, hands it to the network
// client and closes the menu.
enum { MP_CONNECT = 1, MP_RESTART, MP_SERVER, MP_LAST = MP_SERVER };

static widget_item back_item = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget_item connect_item = {"Connect", {-1, -1, -1, -1}};
static widget_item restart_item = {"Request Restart", {-1, -1, -1, -1}};
static widget_rect *rows[MP_LAST + 2];

// Returns 1 with out filled for a gate held by a human or network rider. Otherwise it returns 0
// and leaves out untouched, so the caller must test the result before reading it.
int menu_multiplayer_row(int slot, menu_rider_row *out)
{
    if (slot < 0 || slot >= TRACK_SLOTS)
        return 0;
    const net_rider_info_record *r = &net_rider_info[slot];
    if (r->gate_kind != GATE_HUMAN && r->gate_kind != GATE_NETWORK)
        return 0;
    snprintf(out->slot, sizeof out->slot, "%d", slot);
    // Widened before the multiplication so that a large ping cannot overflow int; the division
    // drops the fraction. A stored 16 is shown as 125.
    snprintf(out->ping, sizeof out->ping, "%d", (int)((long long)r->ping * 1000 / 128));
    snprintf(out->number, sizeof out->number, "%s", r->number);
    snprintf(out->bike, sizeof out->bike, "%s", r->bike ? r->bike : "");
    snprintf(out->name, sizeof out->name, "%s", r->name ? r->name : "");
    return 1;
}

// The riders the server told of: a header bar, then one line per rider,
// every second line on a light bar.
static void draw_rider_table(widget_cursor *c)
{
    static const struct {
        const char *title;
        float left, right;
    } columns[5] = {
        {"Slot", 0.5f, 4}, {"Ping", 4, 8}, {"No.", 8, 12}, {"Bike", 12, 20}, {"Name", 20, 39.5f}};
    widget_fill_rect(0, 0, 0, 0.25f, 0.5f, 0, 39.5f, 1);
    for (const auto &col : columns)
        text_draw_centred_shadowed(1, 1, 1, 1, col.left, col.right, col.title);
    int line = 0;
    for (int slot = 0; slot < TRACK_SLOTS; slot++) {
        menu_rider_row row;
        if (!menu_multiplayer_row(slot, &row))
            continue;
        // The cursor moves down for riders that are shown, so empty slots between them leave no
        // gaps.
        widget_translate(c, 0, -1);
        if (line++ % 2)
            widget_fill_rect(1, 1, 1, 0.25f, 0.5f, 0, 39.5f, 1);
        const char *cells[4] = {row.slot, row.ping, row.number, row.bike};
        for (int k = 0; k < 4; k++)
            text_draw_centred_shadowed(1, 1, 1, 1, columns[k].left, columns[k].right, cells[k]);
        widget_translate(c, 20, 0);
        text_draw_shadowed(1, 1, 1, 1, row.name);
        widget_translate(c, -20, 0);
    }
}

widget_rect *const *menu_rows_multiplayer(void)
{
    // The order must match the MP_ numbers, and the null ends the list. These five pointers
    // exactly fill rows.
    widget_rect *all[] = {&back_item.rect, &connect_item.rect, &restart_item.rect,
                          &cfg_server_name.rect, nullptr};
    memcpy(rows, all, sizeof all);
    return rows;
}

void menu_draw_multiplayer(void)
{
    widget_cursor c;
    widget_scale s;
    menu_page_begin("Multiplayer", &back_item, &c, &s);
    widget_translate(&c, 0, -WIDGET_PITCH);
    connect_item.label = net_connected() ? "Disconnect" : "Connect";
    widget_draw_item(&connect_item, menu.row == MP_CONNECT, &c, &s, WIDGET_WIDTH, 0);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_item(&restart_item, menu.row == MP_RESTART, &c, &s, WIDGET_WIDTH, 0);
    widget_translate(&c, 5.3333335f, -(1.5f + WIDGET_PITCH));
    widget_draw_textfield(&cfg_server_name, menu.row == MP_SERVER, &c, &s, 32, 0, 0.1875f);
    if (net_conn.socket >= 0 && net_conn.state == NET_RACING) {
        widget_translate(&c, 16, -(0.5f + WIDGET_PITCH));
        widget_translate(&c, -20, -0.5f);
        draw_rider_table(&c);
    }
    widget_end();
}

// A new server name goes to the front of the history; the oldest falls off.
static void remember_server(const char *text)
{
    server_name_history &h = cfg_server_history;
    // Compares with the newest slot alone: with A, B stored, connecting to B gives B, A, B.
    if (!text[0] || strcmp(text, h.slots[0]) == 0)
        return;
    // The ranges overlap, hence memmove. It must come before slot 0 is overwritten.
    memmove(h.slots[1], h.slots[0], sizeof h.slots[0] * (CFG_HISTORY_SLOTS - 1));
    snprintf(h.slots[0], sizeof h.slots[0], "%.*s", (int)CFG_HISTORY_MAX, text);
    menu.server_history_position = -1;
}

static void take_slot(int position)
{
    widget_textfield_set(&cfg_server_name, cfg_server_history.slots[position]);
    int n = (int)strlen(cfg_server_name.buffer);
    // A shorter history text could leave the cursor past its end: 12 in a text of 5 characters
    // becomes 5.
    if (cfg_server_name.cursor > n)
        cfg_server_name.cursor = n;
}

static void server_key(int key)
{
    server_name_history &h = cfg_server_history;
    int &pos = menu.server_history_position;
    if (key != 0 && key == widget_keys.page_up) {
        int p = pos + 1 > CFG_HISTORY_SLOTS - 1 ? CFG_HISTORY_SLOTS - 1 : pos + 1;
        // Skips the newest slot when the field already shows it, so the first Page Up after
        // connecting brings up an older name.
        if (p == 0 && h.slots[0][0] && strcmp(h.slots[0], cfg_server_name.buffer) == 0)
            p = 1;
        if (!h.slots[p][0])
            return; // nothing older: the text stays
        pos = p;
        take_slot(pos);
    } else if (key != 0 && key == widget_keys.page_down) {
        // Nothing newer is left, so the text stays and the next Page Up starts from the front
        // again.
        if (pos <= 0) {
            pos = -1;
            return;
        }
        pos--;
        take_slot(pos);
    } else
        widget_textfield_key(&cfg_server_name, key);
}

void menu_key_multiplayer(int key)
{
    if (menu_move_row(key, 0, MP_LAST))
        return;
    int row = menu.row;
    if (row == 0) {
        if (widget_button_activated(&back_item, key))
            menu_open(MENU_MAIN);
    } else if (row == MP_CONNECT) {
        if (!widget_button_activated(&connect_item, key))
            return;
        if (net_connected()) {
            net_disconnect(); // the screen stays open
            return;
        }
        // Stored before the attempt, so the name is kept however the connection turns out.
        remember_server(cfg_server_name.buffer);
        net_connect(cfg_server_name.buffer, menu_hook.password ? menu_hook.password() : nullptr);
        menu_open(MENU_NONE);
    } else if (row == MP_RESTART) {
        if (widget_button_activated(&restart_item, key)) {
            net_request_restart(); // sent only while racing on a server
            menu_open(MENU_NONE);
        }
    } else if (row == MP_SERVER)
        server_key(key);
}
