// Which file of trusted certificates HTTPS uses. libcurl knows the path its own distribution uses;
// a libcurl carried inside the AppImage onto another distribution looks in the wrong place, so the
// program then picks the system's bundle from the places the common distributions keep it.
// Verification itself is never switched off.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace quillmere::http {

// The certificate bundles of Debian/Ubuntu/Arch, Fedora/RHEL, openSUSE and Alpine, in that order.
extern const char* const system_ca_bundles[5];

// The bundle to hand to libcurl, or empty to keep libcurl's own choice. `ssl_cert_file` is the
// SSL_CERT_FILE variable (null when unset), `builtin` libcurl's compiled-in bundle (may be empty).
std::string choose_ca_bundle(const char* ssl_cert_file, const std::string& builtin,
                             const std::function<bool(const std::filesystem::path&)>& exists);

// The choice for this process, made once.
const std::string& ca_bundle();

}  // namespace quillmere::http
