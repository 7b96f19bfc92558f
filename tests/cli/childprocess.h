// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The real imfconvert as a child process whose standard streams the test holds,
// so that a test waits on what the program says, never on time.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

class TChildProcess {
public:
    // Each stream: a pipe the test holds (-1), or a file descriptor the child
    // takes as it is. The pipe to standard output can be made small, so that
    // the child blocks after that many bytes until the test reads.
    struct TStreams {
        int In = -1;
        int Out = -1;
        int Err = -1;
        int OutPipeSize = 0; // 0: the system's default
        rlim_t FileSizeLimit = 0; // the child's RLIMIT_FSIZE in bytes (a full disk); 0: none
    };

    TChildProcess(const std::vector<std::string>& args, const TStreams& streams)
    {
        int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
        if (streams.In < 0 && ::pipe2(in, O_CLOEXEC) != 0)
            return;
        if (streams.Out < 0 && ::pipe2(out, O_CLOEXEC) != 0)
            return;
        if (streams.Err < 0 && ::pipe2(err, O_CLOEXEC) != 0)
            return;
        if (streams.Out < 0 && streams.OutPipeSize > 0)
            ::fcntl(out[1], F_SETPIPE_SZ, streams.OutPipeSize);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        Pid = ::fork();
        if (Pid == 0) {
            ::dup2(streams.In < 0 ? in[0] : streams.In, 0);
            ::dup2(streams.Out < 0 ? out[1] : streams.Out, 1);
            ::dup2(streams.Err < 0 ? err[1] : streams.Err, 2);
            if (streams.FileSizeLimit > 0) {
                const struct rlimit limit{streams.FileSizeLimit, streams.FileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        for (const int fd : {in[0], out[1], err[1]})
            if (fd >= 0)
                ::close(fd);
        In = in[1];
        Out = out[0];
        Err = err[0];
    }
    ~TChildProcess()
    {
        for (int* fd : {&In, &Out, &Err})
            Close(*fd);
        if (Pid > 0 && !FWaited) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    static void Close(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // Reads fd into seen until text has arrived there or the stream ends; true
    // when it arrived. Waits for each piece deadlineMs at most (-1: without end),
    // and gives false, saying so in seen, when nothing came in time: a program
    // that stalls fails the test in seconds.
    static bool ReadUntil(int fd, std::string& seen, const std::string& text, int deadlineMs = 20000)
    {
        char buffer[4096];
        while (seen.find(text) == std::string::npos) {
            pollfd ready{fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, deadlineMs);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled == 0) {
                seen += "\n[the test waited " + std::to_string(deadlineMs / 1000) + " s in vain for: " + text + "]\n";
                return false;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Everything until the stream ends.
    static std::string ReadAll(int fd)
    {
        std::string seen;
        ReadUntil(fd, seen, std::string(1, '\0'), -1);
        return seen;
    }

    // Reads standard output and standard error (both pipes) together to their
    // ends, so that neither can fill while the other is read.
    void ReadBoth(std::string& out, std::string& err)
    {
        pollfd fds[2] = {{Out, POLLIN, 0}, {Err, POLLIN, 0}};
        std::string* texts[2] = {&out, &err};
        int open = 2;
        char buffer[4096];
        while (open > 0) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    texts[i]->append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }

    // Waits for the end: the exit status, or -1 for an end by a signal.
    int Wait()
    {
        int status = 0;
        if (::waitpid(Pid, &status, 0) != Pid)
            return -2;
        FWaited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t Pid = -1;
    int In = -1;  // the child's standard input, when a pipe
    int Out = -1; // its standard output, when a pipe
    int Err = -1; // its standard error, when a pipe

private:
    bool FWaited = false;
};
