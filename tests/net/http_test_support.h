// The HTTP tests' local server and small helpers.
#pragma once

#include "support/local_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quillmere::test {

inline std::vector<std::string> http_server_command(bool tls = false) {
  std::vector<std::string> command{QUILLMERE_PYTHON, std::string(QUILLMERE_TEST_SOURCE_DIR) + "/net/http_server.py"};
  if (tls) command.push_back("--tls");
  return command;
}

// One HTTPS server with a self-signed certificate for the whole test program.
inline LocalServer& untrusted_tls_server() {
  static LocalServer server(http_server_command(true));
  return server;
}

// A port on 127.0.0.1 that nobody listens on (bound, then released).
inline int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// The bytes the server's /big and /nolength pages send.
inline std::string server_pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

}  // namespace quillmere::test
