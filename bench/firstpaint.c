// firstpaint: starts a window program on the X display and reports when its window is first
// painted, the program's memory at that moment and, with -i, the CPU it uses while it sits idle.
//
//   firstpaint -n TITLE [-o OUTPUT] [-t TIMEOUT_S] [-s SETTLE_S] [-i IDLE_S] [-p PPM]
//              -- COMMAND [ARG...]
//
// Prints "PAINT_S RSS_KIB START_CPU_S IDLE_CPU_S IDLE_WALL_S CHANGED_PIXELS" to standard output:
//   PAINT_S         seconds (CLOCK_MONOTONIC) from just before the spawn to the first time a grab
//                   of the window titled TITLE shows pixels that are not all one colour,
//   RSS_KIB         VmRSS of the program, read from /proc right after that grab,
//   START_CPU_S     its user + system CPU seconds up to then (/proc/PID/stat, clock ticks),
//   IDLE_CPU_S      with -i: its CPU seconds over IDLE_S seconds that begin SETTLE_S seconds
//                   (default 1) after the first paint; IDLE_WALL_S is that span measured,
//   CHANGED_PIXELS  with -i: how many pixels of the window differ, after the idle span, from the
//                   first painted frame (0 when the first paint was the whole window); -1 without.
// The window is found by the MapNotify of a top-level window (the display has no window manager)
// whose WM_NAME is TITLE and whose _NET_WM_PID, when set, is the program's. A mapped window that
// nobody has drawn into shows its background, one colour (start Xvfb with -br so that a window
// without a background also reads as one colour). Every change is seen through the DAMAGE
// extension, so nothing is polled. With -p, the first painted frame is written as a binary PPM.
// Afterwards the program is sent SIGTERM (SIGKILL 5 s later) and reaped. Its standard input is
// /dev/null, its output and error go to OUTPUT (appended; default /dev/null).
// Exit status: 0, or 1 when the window was not painted within TIMEOUT_S (default 60) seconds or
// the program ended before it.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static pid_t child;

static double now_s(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void sleep_s(double seconds) {
  struct timespec t = {.tv_sec = (time_t)seconds,
                       .tv_nsec = (long)((seconds - (double)(time_t)seconds) * 1e9)};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// A window may be gone by the time it is asked about; such errors are not fatal here.
static int ignore_x_error(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

// Reads /proc/PID/NAME into text (NUL-terminated); false when the program is gone.
static int read_proc(pid_t pid, const char* name, char* text, size_t size) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, name);
  FILE* f = fopen(path, "r");
  if (f == NULL) return 0;
  const size_t n = fread(text, 1, size - 1, f);
  fclose(f);
  text[n] = '\0';
  return 1;
}

// The program's user + system CPU seconds, all threads, from /proc/PID/stat; -1 when gone.
static double cpu_seconds(pid_t pid) {
  char text[1024];
  if (!read_proc(pid, "stat", text, sizeof text)) return -1;
  const char* p = strrchr(text, ')');  // the name may hold spaces and parentheses
  unsigned long utime = 0, stime = 0;
  if (p == NULL || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                          &stime) != 2) {
    return -1;
  }
  return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// The program's VmRSS in KiB, from /proc/PID/status; -1 when gone.
static long rss_kib(pid_t pid) {
  char text[4096];
  if (!read_proc(pid, "status", text, sizeof text)) return -1;
  const char* p = strstr(text, "\nVmRSS:");
  long kib = -1;
  if (p != NULL) sscanf(p + 1, "VmRSS: %ld", &kib);
  return kib;
}

// True when `window` is titled `title` and, if it names its process, belongs to `pid`.
static int is_target(Display* display, Window window, const char* title, pid_t pid) {
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success && data != NULL) {
    const long owner = count == 1 && format == 32 ? *(long*)data : -1;
    XFree(data);
    if (owner != -1 && owner != pid) return 0;
  }
  char* name = NULL;
  if (!XFetchName(display, window, &name) || name == NULL) return 0;
  const int same = strcmp(name, title) == 0;
  XFree(name);
  return same;
}

// A copy of the window's pixels, or NULL when it cannot be grabbed (unmapped, gone).
static XImage* grab(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      attributes.map_state != IsViewable) {
    return NULL;
  }
  return XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                   (unsigned)attributes.height, AllPlanes, ZPixmap);
}

static const char* pixel_at(const XImage* image, int x, int y) {
  return image->data + (size_t)y * (size_t)image->bytes_per_line +
         (size_t)x * (size_t)(image->bits_per_pixel / 8);
}

// The number of pixels of `image` that differ from `other` (same size), or, when `other` is NULL,
// from the first pixel of `image`.
static long differing_pixels(const XImage* image, const XImage* other) {
  const size_t size = (size_t)(image->bits_per_pixel / 8);
  long count = 0;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const char* reference = other != NULL ? pixel_at(other, x, y) : pixel_at(image, 0, 0);
      if (memcmp(pixel_at(image, x, y), reference, size) != 0) ++count;
    }
  }
  return count;
}

static int mask_shift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

static void write_ppm(const XImage* image, const char* path) {
  FILE* out = fopen(path, "wb");
  if (out == NULL) {
    perror("firstpaint: PPM file");
    return;
  }
  fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
  const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel((XImage*)image, x, y);
      for (int c = 0; c < 3; ++c) {
        const unsigned long top = masks[c] >> mask_shift(masks[c]);
        const unsigned long value = (pixel & masks[c]) >> mask_shift(masks[c]);
        fputc(top != 0 ? (int)(value * 255 / top) : 0, out);
      }
    }
  }
  fclose(out);
}

static void end_child(void) {
  if (child <= 0) return;
  kill(child, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    if (waitpid(child, NULL, WNOHANG) == child) return;
    sleep_s(0.01);
  }
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
}

static void usage(void) {
  fputs("usage: firstpaint -n TITLE [-o OUTPUT] [-t TIMEOUT_S] [-s SETTLE_S] [-i IDLE_S] [-p PPM]"
        " -- COMMAND [ARG...]\n",
        stderr);
  exit(125);
}

int main(int argc, char** argv) {
  const char* title = NULL;
  const char* output = "/dev/null";
  const char* ppm = NULL;
  double timeout = 60, settle = 1, idle = 0;
  int opt;
  while ((opt = getopt(argc, argv, "+n:o:t:s:i:p:")) != -1) {
    switch (opt) {
      case 'n': title = optarg; break;
      case 'o': output = optarg; break;
      case 't': timeout = strtod(optarg, NULL); break;
      case 's': settle = strtod(optarg, NULL); break;
      case 'i': idle = strtod(optarg, NULL); break;
      case 'p': ppm = optarg; break;
      default: usage();
    }
  }
  if (title == NULL || optind >= argc) usage();

  // Everything about the display is set up before the spawn, so none of it is timed.
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fputs("firstpaint: cannot open the display (is DISPLAY set?)\n", stderr);
    return 125;
  }
  XSetErrorHandler(ignore_x_error);
  int damage_event, damage_error;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    fputs("firstpaint: the display has no DAMAGE extension\n", stderr);
    return 125;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const double start = now_s();
  const int spawn_error = posix_spawnp(&child, argv[optind], &actions, NULL, argv + optind, environ);
  if (spawn_error != 0) {
    fprintf(stderr, "firstpaint: cannot run %s: %s\n", argv[optind], strerror(spawn_error));
    return 125;
  }

  Window window = None;
  Damage damage = None;
  XImage* first = NULL;
  double painted_at = 0;
  // A window is judged when it appears, when its title changes, and at every change of its
  // pixels (a grab right after the damage object is made covers a paint that came before it).
  while (first == NULL) {
    while (first == NULL && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      Window candidate = None;
      if (event.type == MapNotify && window == None) {
        candidate = event.xmap.window;
        XSelectInput(display, candidate, PropertyChangeMask);
      } else if (event.type == PropertyNotify && window == None) {
        candidate = event.xproperty.window;
      }
      if (candidate != None && is_target(display, candidate, title, child)) {
        window = candidate;
        damage = XDamageCreate(display, window, XDamageReportNonEmpty);
      } else if (event.type != damage_event + XDamageNotify) {
        continue;
      }
      if (damage != None) XDamageSubtract(display, damage, None, None);
      XImage* image = grab(display, window);
      if (image == NULL) continue;
      if (differing_pixels(image, NULL) > 0) {
        painted_at = now_s() - start;
        first = image;
      } else {
        XDestroyImage(image);
      }
    }
    if (first != NULL) break;
    if (waitpid(child, NULL, WNOHANG) == child) {
      child = 0;
      fputs("firstpaint: the program ended before its window was painted\n", stderr);
      return 1;
    }
    const double left = timeout - (now_s() - start);
    if (left <= 0) {
      fprintf(stderr, "firstpaint: no painted window titled \"%s\" within %.0f s\n", title,
              timeout);
      end_child();
      return 1;
    }
    struct pollfd fd = {.fd = ConnectionNumber(display), .events = POLLIN};
    poll(&fd, 1, left < 0.05 ? (int)(left * 1000) + 1 : 50);
  }
  const long rss = rss_kib(child);
  const double start_cpu = cpu_seconds(child);
  XDamageDestroy(display, damage);
  XSelectInput(display, root, NoEventMask);
  XSelectInput(display, window, NoEventMask);
  XSync(display, True);
  if (ppm != NULL) write_ppm(first, ppm);

  double idle_cpu = 0, idle_wall = 0;
  long changed = -1;
  if (idle > 0) {
    sleep_s(settle);
    const double cpu0 = cpu_seconds(child), t0 = now_s();
    sleep_s(idle);
    const double cpu1 = cpu_seconds(child), t1 = now_s();
    idle_cpu = cpu1 - cpu0;
    idle_wall = t1 - t0;
    XImage* last = grab(display, window);
    if (last != NULL && last->width == first->width && last->height == first->height) {
      changed = differing_pixels(last, first);
    }
    if (last != NULL) XDestroyImage(last);
  }
  end_child();
  XDestroyImage(first);
  XCloseDisplay(display);
  printf("%.6f %ld %.2f %.2f %.3f %ld\n", painted_at, rss, start_cpu, idle_cpu, idle_wall, changed);
  return 0;
}
