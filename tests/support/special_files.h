// Files that are not regular files, made inside a test's folder: a named pipe and a bound Unix
// socket. Each throws std::runtime_error when the system refuses to make it.
#pragma once

#include <string>

namespace korvex::testing {

void MakeNamedPipe(const std::string& path);

// A listening socket bound to a path; closed when it goes (the path stays).
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path);
  ~BoundSocket();
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int fd_;
};

}  // namespace korvex::testing
