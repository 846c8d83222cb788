// Multiplayer: the Server field with its history, Connect and Request Restart.
// The race server connection itself lives with the network client; until it
// is connected this page only records where to connect.
#include "game/menu.h"

#include <stdio.h>
#include <string.h>

// Draws the multiplayer page and handles its keys, with menu.row deciding which item a key goes
// to. These row numbers must match the order of the list in menu_rows_multiplayer, where row 0 is
// the back item. Connect stores the name in the history, copies it to menu_connect_target and
// closes the menu. Paging through the history uses menu.server_history_position, where -1 means no
// slot is chosen.
enum { MP_CONNECT = 1, MP_RESTART, MP_SERVER, MP_LAST = MP_SERVER };

char menu_connect_target[CFG_SERVER_NAME_CAP + 1];

static widget_item back_item = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget_item connect_item = {"Connect", {-1, -1, -1, -1}};
static widget_item restart_item = {"Request Restart", {-1, -1, -1, -1}};
// Room for rows 0 to MP_LAST and the closing null.
static widget_rect *rows[MP_LAST + 2];

widget_rect *const *menu_rows_multiplayer(void) {
    widget_rect *all[] = {&back_item.rect, &connect_item.rect, &restart_item.rect, &cfg_server_name.rect,
                          nullptr};
    // The copy goes to static storage because the caller keeps using the list after this function
    // returns.
    memcpy(rows, all, sizeof all);
    return rows;
}

void menu_draw_multiplayer(void) {
    widget_cursor c;
    widget_scale s;
    menu_page_begin("Multiplayer", &back_item, &c, &s);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_item(&connect_item, menu.row == MP_CONNECT, &c, &s, WIDGET_WIDTH, 0);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_item(&restart_item, menu.row == MP_RESTART, &c, &s, WIDGET_WIDTH, 0);
    widget_translate(&c, 5.3333335f, -(1.5f + WIDGET_PITCH));
    widget_draw_textfield(&cfg_server_name, menu.row == MP_SERVER, &c, &s, 32, 0, 0.1875f);
    widget_end();
}

// A new server name goes to the front of the history; the oldest falls off.
static void remember_server(const char *text) {
    server_name_history &h = cfg_server_history;
    // Empty names and a repeat of the newest one are not stored.
    if (!text[0] || strcmp(text, h.slots[0]) == 0)
        return;
    // Source and target overlap, which memmove allows and memcpy does not.
    memmove(h.slots[1], h.slots[0], sizeof h.slots[0] * (CFG_HISTORY_SLOTS - 1));
    snprintf(h.slots[0], sizeof h.slots[0], "%.*s", (int)CFG_HISTORY_MAX, text);
    // Every slot has shifted, so an old position would point at a different name.
    menu.server_history_position = -1;
}

static void take_slot(int position) {
    widget_textfield_set(&cfg_server_name, cfg_server_history.slots[position]);
    int n = (int)strlen(cfg_server_name.buffer);
    // The new text may be shorter than the old, and the cursor must not stand past its end.
    if (cfg_server_name.cursor > n)
        cfg_server_name.cursor = n;
}

static void server_key(int key) {
    server_name_history &h = cfg_server_history;
    int &pos = menu.server_history_position;
    // The zero test keeps key 0 from matching a page key that is set to 0.
    if (key != 0 && key == widget_keys.page_up) {
        int p = pos + 1 > CFG_HISTORY_SLOTS - 1 ? CFG_HISTORY_SLOTS - 1 : pos + 1;
        // From position -1 the first step is slot 0. If the field already shows that name the
        // press would seem to do nothing, so it goes on to slot 1.
        if (p == 0 && h.slots[0][0] && strcmp(h.slots[0], cfg_server_name.buffer) == 0)
            p = 1;
        if (!h.slots[p][0])
            return; // nothing older: the text stays
        pos = p;
        take_slot(pos);
    } else if (key != 0 && key == widget_keys.page_down) {
        // At the newest entry there is nothing newer to show, so browsing ends and the text stays.
        if (pos <= 0) {
            pos = -1;
            return;
        }
        pos--;
        take_slot(pos);
    } else
        widget_textfield_key(&cfg_server_name, key);
}

void menu_key_multiplayer(int key) {
    // Row movement comes first, so those keys never reach the text field.
    if (menu_move_row(key, 0, MP_LAST))
        return;
    int row = menu.row;
    if (row == 0) {
        if (widget_button_activated(&back_item, key))
            menu_open(MENU_MAIN);
    } else if (row == MP_CONNECT) {
        if (widget_button_activated(&connect_item, key)) {
            remember_server(cfg_server_name.buffer);
            // A copy of its own, so later typing in the field does not change the target.
            snprintf(menu_connect_target, sizeof menu_connect_target, "%s", cfg_server_name.buffer);
            menu_open(MENU_NONE);
        }
    } else if (row == MP_RESTART) {
        if (widget_button_activated(&restart_item, key))
            menu_open(MENU_NONE); // a restart is asked for only while racing on a server
    } else if (row == MP_SERVER)
        server_key(key);
}
