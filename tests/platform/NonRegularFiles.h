#pragma once
// Files that are not regular files, made in a test folder for readers that must refuse them: a
// FIFO (which an open waits on until a writer comes) and a device (through a link to /dev/null,
// which makes no root rights necessary).
//
// A reader that waits on the FIFO would hang the test; TFifoWatch comes as the writer after a
// while and closes at once, so such a reader sees an empty file and the test fails instead.
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct TNonRegularFile {
    const char* Kind;
    std::filesystem::path Path;
};

// <name>-fifo<extension> and <name>-device<extension> in folder.
inline std::vector<TNonRegularFile> MakeNonRegularFiles(const std::filesystem::path& folder,
                                                  const std::string& name,
                                                  const std::string& extension = "") {
    const std::filesystem::path fifo = folder / (name + "-fifo" + extension),
                                device = folder / (name + "-device" + extension);
    ::mkfifo(fifo.c_str(), 0600);
    std::filesystem::create_symlink("/dev/null", device);
    return {{"FIFO", fifo}, {"device", device}};
}

class TFifoWatch {
public:
    explicit TFifoWatch(std::filesystem::path fifo)
        : FFifo(std::move(fifo)), FThread([this] {
              for (int i = 0; i < 300 && !FStop; ++i) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              // Succeeds only while a reader has the FIFO open.
              for (int i = 0; i < 100 && !FStop; ++i) {
                  int fd = ::open(FFifo.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      ::close(fd);
                      FReleased = true;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~TFifoWatch() {
        FStop = true;
        FThread.join();
    }
    // Whether a reader waited on the FIFO and had to be let go.
    bool Released() const { return FReleased; }

private:
    std::filesystem::path FFifo;
    std::atomic<bool> FStop{false}, FReleased{false};
    std::thread FThread;
};
