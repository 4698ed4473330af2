// The fake program as a child process of a bench: started with its
// arguments, it prints one line of JSON (its endpoints) and runs until its
// stdin is closed.
#ifndef TW_BENCH_FAKE_PROCESS_H_
#define TW_BENCH_FAKE_PROCESS_H_

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace tw_bench {

// Its stdin is ours to close (it then exits); the destructor waits for it.
struct FakeProcess {
  pid_t pid = -1;
  int stdin_fd = -1;
  nlohmann::json line;

  FakeProcess() = default;
  FakeProcess(FakeProcess const&) = delete;
  FakeProcess& operator=(FakeProcess const&) = delete;
  ~FakeProcess() {
    if (stdin_fd >= 0) ::close(stdin_fd);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
};

// Starts `program` with `args` and reads its line; false when it cannot be
// started or its line is not a JSON object.
inline bool StartFake(std::string const& program, std::vector<std::string> args,
                      FakeProcess& fake) {
  int in[2];
  int out[2];
  if (::pipe(in) != 0) return false;
  if (::pipe(out) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int const rc = posix_spawn(&fake.pid, program.c_str(), &actions, nullptr,
                             argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  fake.stdin_fd = in[1];
  if (rc != 0) {
    fake.pid = -1;
    ::close(out[0]);
    return false;
  }
  std::string text;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') text.push_back(c);
  ::close(out[0]);
  fake.line = nlohmann::json::parse(text, nullptr, false);
  return fake.line.is_object();
}

}  // namespace tw_bench

#endif  // TW_BENCH_FAKE_PROCESS_H_
