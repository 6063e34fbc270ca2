// The chat console: up to eight recent lines at the bottom left that slide out by
// themselves, oldest first, and the input line that sends chat to the server.
#include "gui/console.h"

#include <cstdio>
#include <cstring>

#include "core/main.h"
#include "gui/gui.h"

char lines[CONSOLE_LINES][CONSOLE_LINE_SIZE];
int colors[CONSOLE_LINES];
BITMAP *line_images[CONSOLE_LINES];
int line_count = 0;
int scroll_timer_count = 0;
int scroll_pos = 0;
int scroll_max = 0;
char text[CONSOLE_INPUT_SIZE];
int console_size = 0;
int console_length = 0;
bool console_active = false;

namespace {

// The key of this tick: given by the play state, or read from the buffer.
int char_value = 0;
int scancode = 0;
bool key_given = false;

const int SLID_OUT_RESTART = 6;  // with more lines left the next one slides at once
const int ECHO_NAME_MAX = 64;

void _drop_picture(int i) {
  if (line_images[i]) destroy_bitmap(line_images[i]);
  line_images[i] = nullptr;
}

// Width the oldest line slides through before it goes.
int _slide_width(int i) { return (int)strlen(lines[i]) * font_width + (line_images[i] ? CONSOLE_PICTURE : 0); }

// The scancode ranges that type a character: letters, digits and keypad digits;
// tilde to space; keypad slash to plus; keypad equals, back quote and semicolon.
bool _typing_key(int sc) {
  return (sc >= 1 && sc <= 46) || (sc >= 60 && sc <= 75) || (sc >= 86 && sc <= 89) || (sc >= 103 && sc <= 105);
}

// Only what the font draws and the chat line carries: a control character would
// end the chat message at the server, and the font has no other glyphs.
bool _printable(int c) { return c >= 32 && c <= 126; }

void _add(BITMAP *picture, const char *l, int length, int color) {
  if (length >= CONSOLE_LINE_SIZE || length < 0) length = 0;
  if (line_count == CONSOLE_LINES) {
    _drop_picture(CONSOLE_LINES - 1);
  } else {
    if (line_count == 0) {
      scroll_pos = 0;
      scroll_max = length * font_width + CONSOLE_PICTURE;
      scroll_timer_count = CONSOLE_SLIDE_DELAY;
    }
    line_count++;
  }
  for (int i = CONSOLE_LINES - 1; i > 0; i--) {
    memcpy(lines[i], lines[i - 1], CONSOLE_LINE_SIZE);
    colors[i] = colors[i - 1];
    line_images[i] = line_images[i - 1];
  }
  memcpy(lines[0], l, (size_t)length);
  lines[0][length] = 0;
  colors[0] = color;
  line_images[0] = nullptr;
  if (picture) {
    line_images[0] = create_bitmap(CONSOLE_PICTURE, CONSOLE_PICTURE);
    clear_to_color(line_images[0], 0);
    blit(picture, line_images[0], 0, 0, 0, 0, CONSOLE_PICTURE, CONSOLE_PICTURE);
  }
}

void _slide() {
  if (scroll_timer_count > 0) {
    scroll_timer_count -= line_count;
    return;
  }
  if (line_count == 0) return;
  scroll_pos += line_count;
  if (scroll_pos <= scroll_max) return;
  line_count--;
  _drop_picture(line_count);
  scroll_pos = 0;
  scroll_max = line_count > 0 ? _slide_width(line_count - 1) : 0;
  if (line_count <= SLID_OUT_RESTART) scroll_timer_count = CONSOLE_SLIDE_DELAY;
}

void _send_and_echo() {
  const GuiLinks &links = gui_links();
  if (links.send_chat) links.send_chat(text, console_size);
  char typed[CONSOLE_INPUT_SIZE];
  memcpy(typed, text, (size_t)console_size);
  typed[console_size] = 0;
  GuiPlayer p;
  bool have = gui_player(&p);
  if (typed[0] == '#') {
    char name[ECHO_NAME_MAX + 1] = "";
    if (have && p.login_name) snprintf(name, sizeof name, "%s", p.login_name);
    char echo[CONSOLE_LINE_SIZE + ECHO_NAME_MAX];
    int n = snprintf(echo, sizeof echo, "%s: %s", name, typed + 1);
    console_add_line(echo, n < (int)sizeof echo ? n : (int)sizeof echo - 1, 0);
  } else {
    console_add_line(have ? p.head : nullptr, typed, console_size, have ? p.obj_num : 0);
  }
}

void _type(int c, int sc) {
  if (!console_active) {
    if (sc == KEY_ENTER) console_active = true;
    return;
  }
  if (sc == KEY_ENTER) {
    if (console_size > 0) _send_and_echo();
    console_size = console_length = 0;
    console_active = false;
  } else if (sc == KEY_BACKSPACE) {
    if (console_size > 0) console_size--, console_length--;
  } else if (_typing_key(sc) && _printable(c) && console_size < CONSOLE_INPUT_MAX) {
    text[console_size++] = (char)c;
    console_length++;
  }
}

void _draw_line(int i, int y, int shift) {
  int tx = -shift;
  if (line_images[i]) {
    masked_blit(line_images[i], buf, 0, 0, tx, y + font_height / 2 - CONSOLE_PICTURE / 2, CONSOLE_PICTURE,
                CONSOLE_PICTURE);
    tx += CONSOLE_PICTURE;
  }
  textout_ex(buf, font, lines[i], tx + 1, y + 1, colors[i], -1);
  textout_ex(buf, font, lines[i], tx, y, GUI_WHITE, -1);
}

}  // namespace

void console_init() {
  for (int i = 0; i < CONSOLE_LINES; i++) _drop_picture(i);
  line_count = 0;
  scroll_timer_count = scroll_pos = scroll_max = 0;
  console_size = console_length = 0;
  console_active = false;
  char_value = scancode = 0;
  key_given = false;
}

void console_cleanup() {
  for (int i = 0; i < CONSOLE_LINES; i++) _drop_picture(i);
  line_count = 0;
  console_active = false;
  key_given = false;
}

void console_add_line(const char *l, int length, int color) { _add(nullptr, l, length, color); }

void console_add_line(const char *l) { _add(nullptr, l, (int)strlen(l), 0); }

void console_add_line(BITMAP *picture, const char *l, int length, int color) { _add(picture, l, length, color); }

void console_give_key(int c, int sc) {
  char_value = c;
  scancode = sc;
  key_given = true;
}

void console_think() {
  _slide();
  // One key a tick. Keys behind it stay in the buffer for the next ticks, so fast
  // typing loses nothing and keeps its order.
  if (key_given) {
    key_given = false;
  } else if (keypressed()) {
    char_value = ureadkey(&scancode);
  } else {
    return;
  }
  _type(char_value, scancode);
}

void console_draw() {
  int H = buf->h, F = font_height;
  for (int i = 0; i < line_count - 1; i++) _draw_line(i, H - (i + 2) * F, 0);
  if (line_count > 0) _draw_line(line_count - 1, H - (line_count + 1) * F, scroll_pos);
  if (!console_active) return;
  char typed[CONSOLE_INPUT_SIZE];
  memcpy(typed, text, (size_t)console_size);
  typed[console_size] = 0;
  // A long line scrolls left so that the cursor stays on the screen.
  int over = (console_length + 1) * font_width - buf->w;
  int shift = over > 0 ? over : 0;
  textout_ex(buf, font, typed, -shift, H - F, GUI_WHITE, -1);
  textout_ex(buf, font, " ", font_width * console_length - shift, H - F, 0, GUI_WHITE);
}
