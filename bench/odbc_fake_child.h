/* The fake as a child process of a C bench: started with a seed, a fresh
 * PKI directory and optionally a SQLite file, it prints one line of JSON
 * (its endpoints and key files) and runs until its stdin is closed. */
#ifndef TW_BENCH_ODBC_FAKE_CHILD_H_
#define TW_BENCH_ODBC_FAKE_CHILD_H_

#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct FakeChild {
  pid_t pid;
  int stdin_fd;
  char pki[64];
  char https[256];
  char ca[1024];
  char key[1024];
};

/* The text value of "key" in the fake's one-line JSON object. */
static inline int JsonField(const char* json, const char* key, char* out,
                            size_t size) {
  char pattern[64];
  snprintf(pattern, sizeof pattern, "\"%s\"", key);
  const char* at = strstr(json, pattern);
  if (at == NULL) return 0;
  at += strlen(pattern);
  while (*at == ' ' || *at == ':') ++at;
  if (*at != '"') return 0;
  ++at;
  size_t n = 0;
  while (*at != '\0' && *at != '"' && n + 1 < size) {
    if (*at == '\\' && at[1] != '\0') ++at;
    out[n++] = *at++;
  }
  out[n] = '\0';
  return *at == '"';
}

/* Ends the fake (closing its stdin) and removes its PKI directory; 0 on
 * success. */
static inline int StopFakeChild(struct FakeChild* child) {
  int status = 0;
  if (child->stdin_fd >= 0) close(child->stdin_fd);
  if (child->pid > 0) waitpid(child->pid, NULL, 0);
  child->stdin_fd = -1;
  child->pid = -1;
  if (child->pki[0] != '\0') {
    char command[128];
    snprintf(command, sizeof command, "rm -rf '%s'", child->pki);
    if (system(command) != 0) status = 1;
    child->pki[0] = '\0';
  }
  return status;
}

/* Starts `fake` with `--seed seed` (and `--data data` unless null) and
 * reads its endpoints; 0 on success, else prints why and returns 1 with
 * nothing left running. `program` names the bench in messages. */
static inline int StartFakeChild(const char* program, const char* fake,
                                 const char* seed, const char* data,
                                 struct FakeChild* child) {
  memset(child, 0, sizeof *child);
  child->pid = -1;
  child->stdin_fd = -1;
  snprintf(child->pki, sizeof child->pki, "/tmp/%s.XXXXXX", program);
  if (mkdtemp(child->pki) == NULL) {
    child->pki[0] = '\0';
    return 1;
  }
  int in[2], out[2];
  if (pipe(in) != 0) return StopFakeChild(child), 1;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return StopFakeChild(child), 1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[8];
  int n = 0;
  argv[n++] = (char*)fake;
  argv[n++] = "--seed";
  argv[n++] = (char*)seed;
  argv[n++] = "--pki-dir";
  argv[n++] = child->pki;
  if (data != NULL) {
    argv[n++] = "--data";
    argv[n++] = (char*)data;
  }
  argv[n] = NULL;
  const int rc = posix_spawn(&child->pid, fake, &actions, NULL, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  child->stdin_fd = in[1];
  if (rc != 0) {
    fprintf(stderr, "%s: cannot start %s\n", program, fake);
    child->pid = -1;
    close(out[0]);
    return StopFakeChild(child), 1;
  }
  char line[8192];
  size_t used = 0;
  char c;
  while (used + 1 < sizeof line && read(out[0], &c, 1) == 1 && c != '\n') {
    line[used++] = c;
  }
  line[used] = '\0';
  close(out[0]);
  if (!JsonField(line, "https", child->https, sizeof child->https) ||
      !JsonField(line, "ca", child->ca, sizeof child->ca) ||
      !JsonField(line, "sa_key", child->key, sizeof child->key)) {
    fprintf(stderr, "%s: no endpoints from the fake: %s\n", program, line);
    return StopFakeChild(child), 1;
  }
  return 0;
}

#endif /* TW_BENCH_ODBC_FAKE_CHILD_H_ */
