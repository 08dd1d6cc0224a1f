#pragma once
// The casemix command as a co-process: its standard input and output are
// pipes the test holds, so it can write one request and wait for one
// answer. Every wait is bounded; a process still running at the end is
// killed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace casemix::testing {

class Coprocess {
public:
    // Starts the program with the arguments; with closeInput its standard input is closed instead of a pipe.
    Coprocess(const std::string& program, const std::vector<std::string>& arguments, bool closeInput = false) {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            if (closeInput)
                close(STDIN_FILENO);
            else
                dup2(in[0], STDIN_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input_ = in[1];
        output_ = out[0];
        errors_ = err[0];
        if (closeInput) endInput();
    }
    Coprocess(const Coprocess&) = delete;
    Coprocess& operator=(const Coprocess&) = delete;
    ~Coprocess() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {input_, output_, errors_})
            if (fd >= 0) close(fd);
    }

    bool started() const { return pid_ > 0; }
    bool write(const std::string& text) {
        return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    void endInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // The next line of standard output (without its line feed); false when
    // none came within the timeout or the output ended first.
    bool readLine(std::string& line, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const size_t feed = pending_.find('\n');
            if (feed != std::string::npos) {
                line = pending_.substr(0, feed);
                pending_.erase(0, feed + 1);
                return true;
            }
            if (!readSome(output_, pending_, deadline)) return false;
        }
    }

    // Waits for the exit (after the input is closed); the exit status, or -1 on timeout.
    int wait(std::chrono::milliseconds timeout, std::string* errors = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string drained;
        while (readSome(errors_, drained, deadline)) {
        }
        if (errors != nullptr) *errors = drained;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                waited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

private:
    static bool readSome(int fd, std::string& into, std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watch{fd, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[4096];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) return false;
        into.append(chunk, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    bool waited_ = false;
    int input_ = -1, output_ = -1, errors_ = -1;
    std::string pending_;
};

}  // namespace casemix::testing
