#pragma once
// The render server under Wine, started once per command, and the pipes to
// it. Every read and write also watches the server's exit: programs Wine
// starts for the prefix may hold the pipes open after the server is gone,
// so an end of file alone cannot be waited for.
#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/frontend/wine/Places.h"

namespace frontend {

class ServerLink {
public:
    ServerLink() = default;
    ~ServerLink();  // stops the server if it still runs
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // Starts the server (with `arguments`, e.g. "--about") on `display`,
    // on `processors` (none: this command's).
    bool Start(const Places& places, const std::string& display, const std::vector<std::string>& arguments,
               std::string& problem, const std::vector<int>& processors = {});

    // Moves exactly `bytes`; false once the server has stopped or closed its end.
    bool Read(void* into, size_t bytes);
    bool Write(const void* from, size_t bytes);

    // Why the link ended: the server's exit status and the last line it
    // wrote to stderr.
    std::string WhyStopped();
    // Whether the server has not exited yet.
    bool Running() const { return status_ < 0; }
    // Stops the server (by its process id) after a broken exchange.
    void Stop();
    // Ends the stream (end of file) and waits for the server; its status as a shell gives it.
    int Finish(int timeoutMs);

private:
    void Reap();
    // Reads the server's stderr, and reaps it through `pidfd` when it
    // exits (-1: Reap's own thread does).
    void Watch(int pidfd);

    pid_t pid_ = -1;
    int toServer_ = -1, fromServer_ = -1, errors_ = -1;
    int exited_ = -1;  // eventfd: readable once the server has exited
    std::atomic<int> status_{-1};
    std::atomic<bool> drained_{false};  // the server's stderr read to its exit
    std::thread reaper_, watcher_;
    std::mutex errorsLock_;
    std::string errorText_;
};

}  // namespace frontend
