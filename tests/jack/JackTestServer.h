#pragma once
// A JACK server of a test's own: `jackd -d dummy` under a name of the process (parallel runs do not meet),
// every JACK client of the process pointed at it, stopped or killed by its PID. The last stop is SIGTERM,
// so that the server leaves nothing behind.
#include <jack/jack.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace jacktest {

inline std::string FindProgram(const std::string& Name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string p = dir + "/" + Name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

class JackTestServer {
public:
  ~JackTestServer() {
    Stop();
    if (!Log.empty()) std::filesystem::remove(Log);
  }

  // Empty on success, else why it failed. Period: the block length in frames.
  std::string Start(int Period = 1024) {
    using namespace std::chrono_literals;
    const std::string jackd = FindProgram("jackd");
    if (!Log.empty()) std::filesystem::remove(Log);
    // One name per process: a server killed with SIGKILL leaves its entry in JACK's registry of servers
    // (which holds only a few), and only a server of the same name takes it back.
    Name = "vemra-test-" + std::to_string(::getpid());
    Log = std::filesystem::temp_directory_path() / (Name + ".log");
    std::vector<std::string> args{jackd, "--no-mlock", "-n", Name, "-d", "dummy", "-r", "48000",
                                  "-p", std::to_string(Period)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&Pid, jackd.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "jackd could not be started";
    // The probes below fail until the server is up; libjack would say so on every try.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    // Every JACK client of this process (the program's included) goes to this server.
    ::setenv("JACK_DEFAULT_SERVER", Name.c_str(), 1);
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(Pid, &status, WNOHANG) == Pid) {
        Pid = -1;
        return "jackd ended at once:\n" + ReadLog();
      }
      jack_status_t st{};
      if (jack_client_t* c = jack_client_open("vemra-test-probe", JackNoStartServer, &st)) {
        jack_client_close(c);
        return {};
      }
      std::this_thread::sleep_for(50ms);
    }
    return "jackd did not come up within 15 s:\n" + ReadLog();
  }

  // Sends Signal (SIGTERM: the server shuts down in order; SIGKILL: it is gone at once) and waits until
  // the server has ended (SIGKILL after 5 s).
  void Kill(int Signal) {
    using namespace std::chrono_literals;
    if (Pid <= 0) return;
    ::kill(Pid, Signal);
    Wait();
  }
  // Sends Signal and returns at once (Wait or Kill must follow).
  void Signal(int Signal) {
    if (Pid > 0) ::kill(Pid, Signal);
  }
  // Waits until the server has ended (SIGKILL after 5 s).
  void Wait() {
    using namespace std::chrono_literals;
    if (Pid <= 0) return;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(Pid, nullptr, WNOHANG) == Pid) {
        Pid = -1;
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
    Pid = -1;
  }

  void Stop() { Kill(SIGTERM); }

  std::string ReadLog() const {
    std::ifstream f(Log);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::string Name;

private:
  pid_t Pid = -1;
  std::filesystem::path Log;
};

// Port names of the client whose name starts with Client, of the given direction.
inline std::vector<std::string> Ports(const std::string& Client, unsigned long Flags) {
  std::vector<std::string> names;
  jack_status_t st{};
  jack_client_t* c = jack_client_open("vemra-test-ports", JackNoStartServer, &st);
  if (c == nullptr) return names;
  if (const char** ports = jack_get_ports(c, ("^" + Client).c_str(), nullptr, Flags)) {
    for (const char** p = ports; *p; ++p) names.emplace_back(*p);
    jack_free(ports);
  }
  jack_client_close(c);
  return names;
}

}  // namespace jacktest
