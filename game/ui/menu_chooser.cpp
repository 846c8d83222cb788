// The chooser: a paged list of a choice's entries, 20 to a page.
#include "game/ui/menu.h"

// Pages through the names of a setting_choice and passes the picked index to a callback.
// menu_chooser_open keeps the target, the callback and the screen to go back to in menu.chooser,
// and fill_rows points the twenty row labels at one page of names. Drawing, pointer tests and keys
// all work on those rows, so a change of page must be followed by fill_rows or the old labels
// stay.
static widget_item cancel_item = {"Cancel", {-1, -1, -1, -1}};
static widget_item prev_item = {"Prev Page", {-1, -1, -1, -1}};
static widget_item next_item = {"Next Page", {-1, -1, -1, -1}};
static widget_rect *rows[MENU_PAGE_ROWS + 4];

// Cancel is row 0 and Prev Page row 1; with 20 entries to a page, the entries take rows 2 to 21
// and Next Page row 22.
enum { FIRST_ENTRY = 2, NEXT_ROW = FIRST_ENTRY + MENU_PAGE_ROWS };

static int entry_count(void)
{
    const chooser_state &ch = menu.chooser;
    return ch.target ? ch.target->count : 0;
}

static int last_page(void)
{
    // Rounds up, then counts from zero: 41 entries give 60 / 20 - 1 = 2, 40 give 59 / 20 - 1 = 1.
    // An empty list gives -1, raised to 0 below.
    int last = (entry_count() + MENU_PAGE_ROWS - 1) / MENU_PAGE_ROWS - 1;
    return last > 0 ? last : 0;
}

static void fill_rows(void)
{
    chooser_state &ch = menu.chooser;
    for (int i = 0; i < MENU_PAGE_ROWS; i++) {
        int k = ch.page * MENU_PAGE_ROWS + i;
        // A null target counts as 0 entries, so it is not dereferenced. A null label marks an
        // unused row, which is not drawn and takes no key.
        ch.rows[i].label = k < entry_count() ? ch.target->names[k] : nullptr;
    }
}

widget_rect *const *menu_rows_chooser(void)
{
    rows[0] = &cancel_item.rect;
    rows[1] = &prev_item.rect;
    for (int i = 0; i < MENU_PAGE_ROWS; i++)
        rows[FIRST_ENTRY + i] = &menu.chooser.rows[i].rect;
    rows[NEXT_ROW] = &next_item.rect;
    rows[NEXT_ROW + 1] = nullptr;
    return rows;
}

void menu_chooser_open(const char *title, setting_choice *target, void (*callback)(int index))
{
    chooser_state &ch = menu.chooser;
    ch.title = title;
    ch.target = target;
    ch.callback = callback;
    // Read before menu_open below replaces menu.open.
    ch.return_to = menu.open;
    ch.page = 0;
    fill_rows();
    menu_open(MENU_CHOOSER);
}

void menu_chooser_set_choice(int index)
{
    setting_choice *t = menu.chooser.target;
    if (t && index >= 0 && index < t->count)
        t->index = index;
}

// Prev Page, b lower the list rows at 1 + 2b, then Next Page.
void menu_draw_paged_list(widget_item *prev, widget_item *entries, widget_item *next, int first_row,
                          widget_cursor *c, const widget_scale *s)
{
    const float pitch = 1 + 2 * WIDGET_BORDER;
    if (prev)
        widget_draw_item(prev, menu.row == first_row - 1, c, s, MENU_LIST_WIDTH, 0);
    widget_translate(c, 0, -WIDGET_BORDER);
    for (int i = 0; i < MENU_PAGE_ROWS; i++) {
        // Unused rows move the cursor too, so Next Page keeps its height on a short page.
        widget_translate(c, 0, -pitch);
        if (entries[i].label)
            widget_draw_list_row(&entries[i], menu.row == first_row + i, c, s, MENU_LIST_WIDTH, 0,
                                 i);
        else
            widget_rect_clear(&entries[i].rect);
    }
    widget_translate(c, 0, -(pitch + WIDGET_BORDER));
    if (next)
        widget_draw_item(next, menu.row == first_row + MENU_PAGE_ROWS, c, s, MENU_LIST_WIDTH, 0);
}

void menu_draw_chooser(void)
{
    widget_cursor c;
    widget_scale s;
    menu_page_begin(menu.chooser.title ? menu.chooser.title : "", &cancel_item, &c, &s);
    widget_translate(&c, 0.33f, -2);
    menu_draw_paged_list(&prev_item, menu.chooser.rows, &next_item, FIRST_ENTRY, &c, &s);
    widget_end();
}

void menu_key_chooser(int key)
{
    chooser_state &ch = menu.chooser;
    // The last argument counts entries from the top of this page to the end of the list: 45
    // entries on page 2 leave 5.
    menu_move_paged(key, FIRST_ENTRY, entry_count() - ch.page * MENU_PAGE_ROWS);
    int row = menu.row;
    if (row == 0) {
        if (widget_button_activated(&cancel_item, key))
            menu_open(ch.return_to);
    } else if (row == 1) {
        if (widget_button_activated(&prev_item, key)) {
            ch.page = ch.page > 0 ? ch.page - 1 : 0;
            fill_rows();
        }
    } else if (row == NEXT_ROW) {
        if (widget_button_activated(&next_item, key)) {
            ch.page = ch.page < last_page() ? ch.page + 1 : last_page();
            fill_rows();
        }
    } else if (row >= FIRST_ENTRY && row < NEXT_ROW) {
        widget_item *e = &ch.rows[row - FIRST_ENTRY];
        if (e->label && widget_button_activated(e, key)) {
            // Leaving first lets the callback open another screen without being overruled. The
            // local row survives menu_open's reset of menu.row: page 2, row 5 passes 2 * 20 + 5 -
            // 2 = 43.
            menu_open(ch.return_to);
            if (ch.callback)
                ch.callback(ch.page * MENU_PAGE_ROWS + row - FIRST_ENTRY);
        }
    }
}
