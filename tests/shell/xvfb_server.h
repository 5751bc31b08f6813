// A private Xvfb server for the tests that show windows on a real X server:
// started with one screen of a given size on the display it picks itself,
// and stopped again.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace xvfb_server {

inline constexpr const char* kXvfb = "/usr/bin/Xvfb";

// Starts Xvfb with a `width` x `height` x 24 screen and waits until it takes
// clients; `*server` is its process, `*display` its name (":N"). Fails the
// test when it does not start; call it under ASSERT_NO_FATAL_FAILURE.
inline void StartXvfb(int width, int height, pid_t* server, std::string* display) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const std::string fd = std::to_string(pipeFds[1]);
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {kXvfb, "-displayfd", fd, "-screen", "0", size, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    ASSERT_EQ(posix_spawn(server, kXvfb, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    *display = ":" + number;
}

// Ends a server StartXvfb started (none when `server` is 0).
inline void StopXvfb(pid_t server) {
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}

}  // namespace xvfb_server
