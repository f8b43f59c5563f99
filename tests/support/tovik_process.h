#pragma once

// Runs the real `tovik` binary as a child process, with an argument list (no shell), a changed
// environment and its output kept, for the suites that test the command line and the whole app.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tovik::testing {

struct ProcessResult {
  int code = -1;       // exit code; -1 when it did not exit by itself
  int signal = 0;      // the signal that ended it, if one did
  std::string output;  // stdout and stderr together
};

class TovikProcess {
 public:
  // `env` entries set (or, with no value, remove) variables of this process's environment.
  TovikProcess(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {},
               std::filesystem::path outputFile = {})
      : output_(outputFile.empty() ? std::filesystem::temp_directory_path() /
                                         ("tovik-out-" + std::to_string(getpid()) + "-" + std::to_string(counter_++))
                                   : outputFile) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('='));
      if (!env.contains(name)) vars.push_back(entry);
    }
    for (const auto& [name, value] : env)
      if (value) vars.push_back(name + "=" + *value);
    args.insert(args.begin(), TOVIK_BINARY);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& v : vars) envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (posix_spawn(&pid_, TOVIK_BINARY, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TovikProcess() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    std::error_code ec;
    std::filesystem::remove(output_, ec);
  }
  TovikProcess(const TovikProcess&) = delete;
  TovikProcess& operator=(const TovikProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Kill(int signal = SIGKILL) {
    if (pid_ > 0 && !reaped_) kill(pid_, signal);
  }
  // Waits for the end; a run that never ends is the harness's timeout to catch.
  ProcessResult Wait() {
    ProcessResult r;
    if (pid_ <= 0) return r;
    int status = 0;
    if (!reaped_ && waitpid(pid_, &status, 0) == pid_) {
      reaped_ = true;
      status_ = status;
    }
    if (WIFEXITED(status_)) r.code = WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) r.signal = WTERMSIG(status_);
    r.output = Output();
    return r;
  }
  std::string Output() const {
    std::ifstream in(output_);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  inline static int counter_ = 0;
  std::filesystem::path output_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Runs tovik to its end.
inline ProcessResult RunTovik(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {}) {
  env.emplace("SDL_AUDIODRIVER", "dummy");
  TovikProcess p(std::move(args), std::move(env));
  return p.Wait();
}

}  // namespace tovik::testing
