/* Types into the desktop window as a person does, through the X server's test extension, and
 * watches what the X server is then asked to draw on the screen (the DAMAGE extension on the root
 * window). The typing benchmark and the browser tests that type faster than the page paints drive
 * it through its standard input, one command a line; it answers each command with one line, or
 * one line a key:
 *   window                 -> "window X Y W H": the largest mapped top-level window
 *   focus X Y              -> "ok": the pointer to X,Y and the keyboard to the window there
 *   type GAP_MS TEXT       -> "ok": TEXT's keys, one every GAP_MS, answered once the last is sent
 *   measure GAP_MS TEXT    -> per key "key I MS X Y W H", then "done": the milliseconds from the
 *                             key to the first drawing after it (-1 for none) and the box around
 *                             everything drawn until the next key (or until the screen is quiet;
 *                             W and H are 0 when nothing was)
 *   click X Y              -> "ok": a press and release of the first button at X,Y
 *   quiet MS               -> "ok": once nothing was drawn for MS milliseconds (at most 10 s)
 * TEXT is printable ASCII. Coordinates are the screen's. A command it cannot read answers
 * "error ..." and changes nothing. */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* After the last key, the screen counts as quiet after this long without drawing. */
#define QUIET_MS 250
#define LAST_KEY_LIMIT_MS 3000

static Display *display;
static int damage_event;

static double now_ms(void) {
  struct timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return time.tv_sec * 1000.0 + time.tv_nsec / 1e6;
}

struct box {
  int x0, y0, x1, y1;
  int empty;
};

static void box_add(struct box *box, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (box->empty) {
    *box = (struct box){x, y, x + width, y + height, 0};
    return;
  }
  if (x < box->x0) box->x0 = x;
  if (y < box->y0) box->y0 = y;
  if (x + width > box->x1) box->x1 = x + width;
  if (y + height > box->y1) box->y1 = y + height;
}

/* Takes every drawing reported until `until_ms` into `box`; answers the time of the first one, or
 * -1. With `quiet_ms` above zero it returns as soon as nothing was drawn for that long. */
static double collect_damage(struct box *box, double until_ms, double quiet_ms) {
  double first = -1;
  double last = now_ms();
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damage_event + XDamageNotify) continue;
      XDamageNotifyEvent *damage = (XDamageNotifyEvent *)&event;
      last = now_ms();
      if (first < 0) first = last;
      box_add(box, damage->area.x, damage->area.y, damage->area.width, damage->area.height);
    }
    double now = now_ms();
    double wait = until_ms - now;
    if (quiet_ms > 0 && quiet_ms - (now - last) < wait) wait = quiet_ms - (now - last);
    if (wait <= 0) return first;
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, (int)(wait + 1));
  }
}

/* The key code for a printable ASCII character, and whether Shift goes with it. */
static int key_for(char character, KeyCode *code, int *shifted) {
  KeySym symbol = (unsigned char)character;  /* Latin-1 key symbols are the characters' codes */
  *code = XKeysymToKeycode(display, symbol);
  if (*code == 0) return 0;
  *shifted = XkbKeycodeToKeysym(display, *code, 0, 0) != symbol;
  return 1;
}

static int press_key(char character) {
  KeyCode code;
  int shifted;
  if (!key_for(character, &code, &shifted)) return 0;
  KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  XSync(display, False);
  return 1;
}

static int typable(const char *text) {
  for (const char *at = text; *at; at++) {
    KeyCode code;
    int shifted;
    if (*at < 0x20 || *at > 0x7e || !key_for(*at, &code, &shifted)) return 0;
  }
  return 1;
}

static void sleep_until(double when_ms) {
  for (double wait = when_ms - now_ms(); wait > 0; wait = when_ms - now_ms()) {
    struct timespec pause = {(time_t)(wait / 1000), (long)((wait - (time_t)(wait / 1000) * 1000) * 1e6)};
    nanosleep(&pause, NULL);
  }
}

/* Drops what was drawn before a command, so that each key answers for its own drawing only. */
static void forget_damage(void) {
  XSync(display, False);
  struct box ignored = {0, 0, 0, 0, 1};
  collect_damage(&ignored, now_ms(), 0);
}

static void largest_window(void) {
  Window root = DefaultRootWindow(display), parent, *children = NULL;
  unsigned int count = 0;
  XQueryTree(display, root, &root, &parent, &children, &count);
  long best_area = 0;
  int bx = 0, by = 0, bw = 0, bh = 0;
  for (unsigned int i = 0; i < count; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.class != InputOutput) continue;
    long area = (long)attributes.width * attributes.height;
    if (area <= best_area) continue;
    best_area = area;
    bx = attributes.x, by = attributes.y, bw = attributes.width, bh = attributes.height;
  }
  if (children) XFree(children);
  if (best_area == 0) printf("error no window\n");
  else printf("window %d %d %d %d\n", bx, by, bw, bh);
}

static void move_pointer(int x, int y) {
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XSync(display, False);
}

static void focus_at(int x, int y) {
  move_pointer(x, y);
  Window root = DefaultRootWindow(display), child = None, ignored;
  int rx, ry, wx, wy;
  unsigned int mask;
  XQueryPointer(display, root, &ignored, &child, &rx, &ry, &wx, &wy, &mask);
  if (child == None) {
    printf("error no window at %d,%d\n", x, y);
    return;
  }
  XSetInputFocus(display, child, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  printf("ok\n");
}

static void type_text(double gap_ms, const char *text) {
  double next = now_ms();
  for (const char *at = text; *at; at++) {
    sleep_until(next);
    press_key(*at);
    next += gap_ms;
  }
  printf("ok\n");
}

/* Each key's drawing is everything drawn from the key until the next one (until the screen is
 * quiet after the last); its time is that of the first drawing after it, which may come after
 * later keys when the page falls behind. */
static void measure_text(double gap_ms, const char *text) {
  forget_damage();
  size_t count = strlen(text);
  double *sent = calloc(count, sizeof *sent), *first = calloc(count, sizeof *first);
  struct box *boxes = calloc(count, sizeof *boxes);
  size_t answered = 0; /* keys before this one have their first drawing */
  double next = now_ms();
  for (size_t i = 0; i < count; i++) {
    sleep_until(next);
    sent[i] = now_ms();
    press_key(text[i]);
    next = sent[i] + gap_ms;
    boxes[i].empty = 1;
    double drawn = i + 1 < count ? collect_damage(&boxes[i], next, 0) : collect_damage(&boxes[i], sent[i] + LAST_KEY_LIMIT_MS, QUIET_MS);
    if (drawn < 0) continue;
    for (; answered <= i; answered++) first[answered] = drawn - sent[answered];
  }
  for (size_t i = 0; i < count; i++) {
    double ms = i < answered ? first[i] : -1;
    if (boxes[i].empty) printf("key %zu %.2f 0 0 0 0\n", i, ms);
    else printf("key %zu %.2f %d %d %d %d\n", i, ms, boxes[i].x0, boxes[i].y0, boxes[i].x1 - boxes[i].x0, boxes[i].y1 - boxes[i].y0);
  }
  free(sent);
  free(first);
  free(boxes);
  printf("done\n");
}

static void wait_quiet(double quiet_ms) {
  XSync(display, False);
  struct box ignored = {0, 0, 0, 0, 1};
  collect_damage(&ignored, now_ms() + 10000, quiet_ms);
  printf("ok\n");
}

static void click_at(int x, int y) {
  move_pointer(x, y);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  printf("ok\n");
}

static void run(char *line) {
  line[strcspn(line, "\n")] = '\0';
  char command[16];
  int x, y, read = 0;
  double gap;
  if (sscanf(line, "%15s", command) != 1) {
    printf("error empty command\n");
  } else if (strcmp(command, "window") == 0) {
    largest_window();
  } else if (strcmp(command, "focus") == 0 && sscanf(line, "%*s %d %d", &x, &y) == 2) {
    focus_at(x, y);
  } else if (strcmp(command, "quiet") == 0 && sscanf(line, "%*s %lf", &gap) == 1 && gap > 0) {
    wait_quiet(gap);
  } else if (strcmp(command, "click") == 0 && sscanf(line, "%*s %d %d", &x, &y) == 2) {
    click_at(x, y);
  } else if ((strcmp(command, "type") == 0 || strcmp(command, "measure") == 0) &&
             sscanf(line, "%*s %lf %n", &gap, &read) == 1 && read > 0 && gap >= 0) {
    const char *text = line + read;
    if (!typable(text)) printf("error text with a character without a key: %s\n", text);
    else if (command[0] == 't') type_text(gap, text);
    else measure_text(gap, text);
  } else {
    printf("error unknown command: %s\n", line);
  }
  fflush(stdout);
}

int main(void) {
  display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "typing-keys: no display\n");
    return 1;
  }
  int error_base, major, minor;
  if (!XTestQueryExtension(display, &error_base, &error_base, &major, &minor) ||
      !XDamageQueryExtension(display, &damage_event, &error_base)) {
    fprintf(stderr, "typing-keys: the X server lacks XTEST or DAMAGE\n");
    return 1;
  }
  XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  char line[4096];
  while (fgets(line, sizeof line, stdin)) run(line);
  XCloseDisplay(display);
  return 0;
}
