// Widget kit: immediate-mode 2D widgets drawn over the 3D view.
//
// Everything is measured in text lines: one unit is the height of one line
// of text. A menu screen is laid out on a virtual 4:3 screen n lines high,
// letterboxed into the window. Every widget draw stores the widget's
// rectangle in window pixels (x right, y down) in the widget's own record,
// and the key handling of the same frame hit-tests those rectangles against
// the pointer. There is no retained tree: a screen is a draw function and a
// key function that agree on a row order.
//
// The layout cursor is the current origin measured in units from the
// window's top-left corner, y growing upward (rows further down are more
// negative); a rectangle in pixels is the cursor times the pixel scale.
// Drawing calls need a current GL context; key and value functions do not.
// Main thread only.
#pragma once

#include "game/rules/cfg.h"

#define WIDGET_BORDER 0.125f // border width b
#define WIDGET_WIDTH 15.0f   // items, buttons and titles
#define WIDGET_PITCH 1.375f  // menu row pitch, 1 + 3b

enum {
    MENU_DRAG_KEY = 16, // primary button held while the pointer moves
    WIDGET_KEY_BACKSPACE = 8,
    WIDGET_KEY_DELETE = 127,
    WIDGET_KEY_SPACE = 32,
};

// The pointer in window pixels, x right, y down from the top-left corner.
struct menu_pointer {
    int x, y;
};

// Event codes of the keys the widgets and menus react to.
struct menu_key_codes {
    int up, down, left, right, enter, keypad_enter, esc, pause;
    int cursor_left, cursor_right, page_up, page_down;
};

// Buttons, menu items and list rows; a list row without a label is empty.
struct widget_item {
    const char *label;
    widget_rect rect;
};

// The current origin in units from the window's top-left corner, y up.
struct widget_cursor {
    float x, y;
};

// Pixels per unit; sy is negative.
struct widget_scale {
    float sx, sy;
};

struct widget_colour_pair {
    float text[4];
    float box[4];
};

enum widget_colour_use {
    WIDGET_LABEL,
    WIDGET_ITEM,
    WIDGET_ITEM_HIGH,
    WIDGET_ROW_EVEN,
    WIDGET_ROW_ODD,
    WIDGET_START,
    WIDGET_START_HIGH,
    WIDGET_GOOD,
    WIDGET_BAD,
    WIDGET_COLOUR_USES
};

extern const widget_colour_pair widget_colours[WIDGET_COLOUR_USES];
extern menu_pointer widget_pointer; // kept current by the frame loop
extern menu_key_codes widget_keys;  // filled by widget_keys_init

// --- start-up ---
// Looks the twelve keys up by name ("Up" .. "Page Down", "Mouse Left");
// 1 when every name was found (an unknown one stays 0, matching no key).
int widget_keys_init(void);

// --- layout (GL) ---
// Pushes the model-view matrix and sets up the virtual 4:3 screen n lines
// high; out the cursor of point (x offset, y offset) and the pixel scale.
void widget_begin_menu(float lines, float x_offset, float y_offset, widget_cursor *cursor,
                       widget_scale *scale);
// Pushes the model-view matrix and sets up units of 1/n of the window
// height, origin at the left edge one line below the top.
void widget_begin_overlay(float lines);
// Pops the matrix of widget_begin_menu or widget_begin_overlay.
void widget_end(void);
// Moves the drawing origin and the cursor together by (dx, dy) units.
void widget_translate(widget_cursor *cursor, float dx, float dy);

// The cursor and scale widget_begin_menu gives for a view of half extent
// tx, ty and a window of w x h pixels (no GL).
void widget_menu_layout(float tx, float ty, int w, int h, float lines, float x_offset,
                        float y_offset, widget_cursor *cursor, widget_scale *scale);
// The rectangle of a row of width w at the cursor.
void widget_row_rect(const widget_cursor *cursor, const widget_scale *scale, float w,
                     widget_rect *out);
// Sets all four corners to -1, which no pointer can be inside.
void widget_rect_clear(widget_rect *r);

// --- drawing primitives (GL) ---
// An untextured, blended rectangle at z = 0; leaves blending and texturing off.
void widget_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);
// Shades the whole view with a blended colour at z = -1, for a page drawn
// over the race; the model-view matrix must be the identity. Leaves blending
// on and texturing off.
void widget_shade_view(float r, float g, float b, float a);
// A bordered box at the origin, at least min_width wide, and the text in it
// placed by alignment (0 left, 0.5 centred, 1 right).
void widget_label_box(const char *text, const float *text_colour, const float *box_colour,
                      float min_width, float alignment);

// --- widgets (GL; each stores its rectangle) ---
void widget_draw_button(widget_item *item, const widget_cursor *cursor, const widget_scale *scale,
                        float width, float alignment, const float *text_colour,
                        const float *box_colour);
void widget_draw_item(widget_item *item, int highlighted, const widget_cursor *cursor,
                      const widget_scale *scale, float width, float alignment);
void widget_draw_list_row(widget_item *item, int highlighted, const widget_cursor *cursor,
                          const widget_scale *scale, float width, float alignment, int row);
// split is the fraction of the width given to the label.
void widget_draw_choice(setting_choice *c, int highlighted, const widget_cursor *cursor,
                        const widget_scale *scale, float width, float alignment, float split);
void widget_draw_slider(setting_slider *s, int highlighted, const widget_cursor *cursor,
                        const widget_scale *scale, float width, float alignment, float split);
void widget_draw_textfield(setting_text *f, int highlighted, const widget_cursor *cursor,
                           const widget_scale *scale, float width, float alignment, float split);
// An opaque quad under character position of the text (nothing past its end).
void widget_draw_text_cursor(const setting_text *f, float r, float g, float b, int position);
// The width of the slider's value column: "%.2f" of max(maximum, 1000).
float widget_slider_value_width(const setting_slider *s);

// --- input ---
// 1 when the pointer is strictly inside r.
int widget_mouse_inside(const widget_rect *r);
// Index of the first rectangle of the null-ended list holding the pointer; -1 for none.
int widget_hit_list(widget_rect *const *list);
// 1 for enter, keypad enter, space, or cursor-left inside the item.
int widget_button_activated(const widget_item *item, int key);
// Steps the choice (wrapping); 1 when the key changed it.
int widget_choice_key(setting_choice *c, int key);
// Steps or drags the slider (clamped); 1 when the key was used.
int widget_slider_key(setting_slider *s, int key);
// Edits the text field; 1 when the key was used.
int widget_textfield_key(setting_text *f, int key);
