/* When a program under measurement first shows that it is up, as wall-clock
 * time (CLOCK_REALTIME, nanoseconds since the epoch, the clock of bash's
 * EPOCHREALTIME that the launcher stamps the start with).
 *
 *   first_sign window OUTFILE   on $DISPLAY: the first top-level window that
 *                               is mapped (override-redirect ones, such as
 *                               menus and tooltips, are skipped); writes
 *                               "NS WIDTHxHEIGHT NAME" to OUTFILE
 *   first_sign text MARK OUTFILE copies standard input to standard output
 *                               and writes "NS" to OUTFILE when MARK first
 *                               appears in it (a prompt without a newline
 *                               counts too)
 *
 * Both wait on a blocking read (the X connection's MapNotify events, the
 * program's output pipe): nothing is polled, so the waiter costs no
 * processor time while the program starts; at its end it writes its own
 * processor time to standard error, which the script prints. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void own_cost(const char *what) {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    fprintf(stderr, "first_sign %s: own processor time %ld us\n", what,
            (long)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000L + ru.ru_utime.tv_usec +
                ru.ru_stime.tv_usec);
}

static int write_out(const char *path, const char *line) {
    FILE *f = fopen(path, "w");
    if (!f)
        return 1;
    fputs(line, f);
    fclose(f);
    return 0;
}

static int window(const char *out) {
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "first_sign: cannot open display\n");
        return 1;
    }
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    /* Ready: the caller starts the program only after this line. */
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != MapNotify || ev.xmap.override_redirect)
            continue;
        long long t = now_ns();
        XWindowAttributes wa;
        char *name = NULL;
        int w = 0, h = 0;
        if (XGetWindowAttributes(dpy, ev.xmap.window, &wa)) {
            w = wa.width;
            h = wa.height;
        }
        XFetchName(dpy, ev.xmap.window, &name);
        char line[512];
        snprintf(line, sizeof line, "%lld %dx%d %s\n", t, w, h, name ? name : "(no name)");
        if (name)
            XFree(name);
        own_cost("window");
        XCloseDisplay(dpy);
        return write_out(out, line);
    }
}

static int text(const char *mark, const char *out) {
    size_t marklen = strlen(mark);
    char buf[65536 + 256];
    size_t keep = 0; /* bytes carried over, so that a mark split between reads is seen */
    int seen = 0;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf + keep, 65536);
        if (n <= 0)
            break;
        if (!seen) {
            long long t = now_ns();
            size_t len = keep + (size_t)n;
            for (size_t i = 0; i + marklen <= len; ++i) {
                if (memcmp(buf + i, mark, marklen) == 0) {
                    char line[64];
                    snprintf(line, sizeof line, "%lld\n", t);
                    write_out(out, line);
                    own_cost("text");
                    seen = 1;
                    break;
                }
            }
        }
        if (fwrite(buf + keep, 1, (size_t)n, stdout) != (size_t)n)
            break;
        fflush(stdout);
        size_t len = keep + (size_t)n;
        keep = marklen > 1 && len >= marklen - 1 ? marklen - 1 : 0;
        if (keep > len)
            keep = len;
        memmove(buf, buf + len - keep, keep);
    }
    return seen ? 0 : 2;
}

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "window") == 0)
        return window(argv[2]);
    if (argc == 4 && strcmp(argv[1], "text") == 0)
        return text(argv[2], argv[3]);
    fprintf(stderr, "usage: first_sign window OUTFILE | first_sign text MARK OUTFILE\n");
    return 64;
}
