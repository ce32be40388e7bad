// measure: runs one command and prints its wall time, CPU time and peak memory on one line.
//
//   measure [-o OUTPUT] [-t THREADS] [-i POLL_MS] [-k SECONDS] [-g FILE [-s BYTES] [-K]]
//           -- COMMAND [ARG...]
//
// Prints "WALL_S USER_S SYS_S MAXRSS_KIB STATUS" to standard output, where
//   WALL_S      seconds from just before the spawn to the reaping of the child (CLOCK_MONOTONIC),
//   USER_S      the child's user CPU seconds and SYS_S its system CPU seconds, from wait4(2),
//   MAXRSS_KIB  the child's peak resident set (ru_maxrss, the figure GNU time prints as %M),
//   STATUS      the exit status, or 128+N when killed by signal N.
// The child's standard input is /dev/null; its standard output and error go to OUTPUT (appended;
// default /dev/null), so that error output is never a terminal. With -k, a command still running
// after SECONDS seconds is killed (SIGKILL), and its STATUS is then 137.
//
// With -t, the child's threads are sampled every POLL_MS milliseconds (default 5) while it runs,
// from /proc/PID/task/TID/schedstat (nanoseconds on a CPU, and runnable but waiting for one) and
// .../status (context switches), and the last values seen for every thread are written to
// THREADS, one line per thread:
//   TID ON_CPU_NS VOLUNTARY_SWITCHES INVOLUNTARY_SWITCHES FIRST_SEEN_S LAST_SEEN_S IS_MAIN RUNQ_NS
//   NAME
// (seconds since the spawn; IS_MAIN is 1 for the thread whose id is the process id; RUNQ_NS is
// the time the thread was ready to run but waited for a CPU; NAME is the thread's name when first
// seen, from .../comm, with spaces as '_'). A thread's
// CPU after its last sample is not seen, so a sample misses at most POLL_MS of any one thread's
// time. The wall time then has POLL_MS resolution.
//
// With -g, FILE's size is watched every 0.2 ms from the spawn until it first reaches BYTES (by
// default: one byte more than it held just before the spawn, i.e. the first byte the command
// appends), and the seconds from the spawn to that moment are printed as a sixth field, GROW_S
// (-1 when it never did). With -K the child is then killed (SIGKILL) at once. -g and -t do not
// go together.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct thread_sample {
  long tid;
  unsigned long long on_cpu_ns;
  unsigned long long runq_ns;
  unsigned long long voluntary;
  unsigned long long involuntary;
  double first_seen;
  double last_seen;
  char name[17];
};

static struct thread_sample* threads;
static size_t thread_count;
static size_t thread_capacity;

static pid_t child_pid;

static void kill_child(int signal_number) {
  (void)signal_number;
  kill(child_pid, SIGKILL);
}

static double now_s(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// Reads a small /proc file into buf; false when it is gone.
static int read_small(const char* path, char* buf, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, buf, size - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = '\0';
  return 1;
}

static struct thread_sample* find_thread(long tid, double t) {
  for (size_t i = 0; i < thread_count; ++i) {
    if (threads[i].tid == tid) return &threads[i];
  }
  if (thread_count == thread_capacity) {
    thread_capacity = thread_capacity ? thread_capacity * 2 : 64;
    threads = realloc(threads, thread_capacity * sizeof *threads);
    if (threads == NULL) {
      perror("measure: realloc");
      exit(125);
    }
  }
  struct thread_sample* s = &threads[thread_count++];
  memset(s, 0, sizeof *s);
  s->tid = tid;
  s->first_seen = t;
  return s;
}

static unsigned long long field_after(const char* text, const char* key) {
  const char* p = strstr(text, key);
  return p ? strtoull(p + strlen(key), NULL, 10) : 0;
}

static void sample_threads(pid_t pid, double t) {
  char dir_path[64];
  snprintf(dir_path, sizeof dir_path, "/proc/%d/task", (int)pid);
  DIR* dir = opendir(dir_path);
  if (dir == NULL) return;
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const long tid = strtol(entry->d_name, NULL, 10);
    char path[128];
    char text[4096];
    snprintf(path, sizeof path, "%s/%ld/schedstat", dir_path, tid);
    if (!read_small(path, text, sizeof text)) continue;
    char* rest = NULL;
    const unsigned long long on_cpu = strtoull(text, &rest, 10);
    const unsigned long long runq = strtoull(rest, NULL, 10);
    snprintf(path, sizeof path, "%s/%ld/status", dir_path, tid);
    if (!read_small(path, text, sizeof text)) continue;
    // A zombie thread (already exited) reads as zero: keep the last live values.
    if (on_cpu == 0 && strstr(text, "State:\tZ") != NULL) continue;
    struct thread_sample* s = find_thread(tid, t);
    if (s->name[0] == '\0') {
      snprintf(path, sizeof path, "%s/%ld/comm", dir_path, tid);
      char name[sizeof s->name];  // at most 15 characters and a newline
      if (read_small(path, name, sizeof name)) {
        for (size_t i = 0; name[i] != '\0' && name[i] != '\n'; ++i) {
          s->name[i] = name[i] == ' ' ? '_' : name[i];
        }
      }
      if (s->name[0] == '\0') snprintf(s->name, sizeof s->name, "-");
    }
    s->on_cpu_ns = on_cpu;
    s->runq_ns = runq;
    s->voluntary = field_after(text, "\nvoluntary_ctxt_switches:");
    s->involuntary = field_after(text, "\nnonvoluntary_ctxt_switches:");
    s->last_seen = t;
  }
  closedir(dir);
}

static void usage(void) {
  fputs("usage: measure [-o OUTPUT] [-t THREADS] [-i POLL_MS] [-k SECONDS] [-g FILE [-s BYTES] "
        "[-K]] -- COMMAND [ARG...]\n",
        stderr);
  exit(125);
}

// FILE's size, or -1 when there is none.
static long long file_size(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 ? (long long)info.st_size : -1;
}

int main(int argc, char** argv) {
  const char* output = "/dev/null";
  const char* threads_path = NULL;
  long poll_ms = 5;
  long kill_after_s = 0;
  const char* grow_path = NULL;
  long long grow_to = -1;
  int kill_on_growth = 0;
  int opt;
  while ((opt = getopt(argc, argv, "+o:t:i:k:g:s:K")) != -1) {
    switch (opt) {
      case 'o': output = optarg; break;
      case 't': threads_path = optarg; break;
      case 'i': poll_ms = strtol(optarg, NULL, 10); break;
      case 'k': kill_after_s = strtol(optarg, NULL, 10); break;
      case 'g': grow_path = optarg; break;
      case 's': grow_to = strtoll(optarg, NULL, 10); break;
      case 'K': kill_on_growth = 1; break;
      default: usage();
    }
  }
  if (optind >= argc || poll_ms <= 0 || (grow_path != NULL && threads_path != NULL)) usage();
  if (grow_path != NULL && grow_to < 0) {
    const long long before = file_size(grow_path);
    grow_to = (before < 0 ? 0 : before) + 1;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

  pid_t pid;
  const double start = now_s();
  const int spawn_error = posix_spawnp(&pid, argv[optind], &actions, NULL, argv + optind, environ);
  if (spawn_error != 0) {
    fprintf(stderr, "measure: cannot run %s: %s\n", argv[optind], strerror(spawn_error));
    return 125;
  }
  if (kill_after_s > 0) {
    child_pid = pid;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = kill_child;  // no SA_RESTART: the wait is interrupted, then goes on
    sigaction(SIGALRM, &action, NULL);
    alarm((unsigned)kill_after_s);
  }

  int status = 0;
  struct rusage usage_of_child;
  double grown = -1;
  if (grow_path != NULL) {
    const struct timespec pause = {.tv_sec = 0, .tv_nsec = 200000};
    for (;;) {
      if (grown < 0 && file_size(grow_path) >= grow_to) {
        grown = now_s() - start;
        if (kill_on_growth) kill(pid, SIGKILL);
      }
      const pid_t done = wait4(pid, &status, grown < 0 ? WNOHANG : 0, &usage_of_child);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) {
        perror("measure: wait4");
        return 125;
      }
      if (grown < 0) nanosleep(&pause, NULL);
    }
  } else if (threads_path == NULL) {
    while (wait4(pid, &status, 0, &usage_of_child) < 0) {
      if (errno != EINTR) {
        perror("measure: wait4");
        return 125;
      }
    }
  } else {
    const struct timespec pause = {.tv_sec = poll_ms / 1000, .tv_nsec = (poll_ms % 1000) * 1000000};
    for (;;) {
      sample_threads(pid, now_s() - start);
      const pid_t done = wait4(pid, &status, WNOHANG, &usage_of_child);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) {
        perror("measure: wait4");
        return 125;
      }
      nanosleep(&pause, NULL);
    }
  }
  const double wall = now_s() - start;

  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const double user = (double)usage_of_child.ru_utime.tv_sec + usage_of_child.ru_utime.tv_usec / 1e6;
  const double sys = (double)usage_of_child.ru_stime.tv_sec + usage_of_child.ru_stime.tv_usec / 1e6;
  printf("%.6f %.6f %.6f %ld %d", wall, user, sys, usage_of_child.ru_maxrss, code);
  if (grow_path != NULL) printf(" %.6f", grown);
  printf("\n");

  if (threads_path != NULL) {
    FILE* out = fopen(threads_path, "w");
    if (out == NULL) {
      perror("measure: threads file");
      return 125;
    }
    for (size_t i = 0; i < thread_count; ++i) {
      const struct thread_sample* s = &threads[i];
      fprintf(out, "%ld %llu %llu %llu %.6f %.6f %d %llu %s\n", s->tid, s->on_cpu_ns, s->voluntary,
              s->involuntary, s->first_seen, s->last_seen, s->tid == (long)pid, s->runq_ns,
              s->name);
    }
    fclose(out);
  }
  return 0;
}
