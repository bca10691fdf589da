/*
 * Picks the certificate bundle for libcurl, as a path or as an empty string that leaves libcurl's
 * own setting alone. ca_bundle passes the environment variable, libcurl's compiled-in path and a
 * file test to choose_ca_bundle, which holds the order of preference. The result is kept in a
 * function-local static, so later changes to SSL_CERT_FILE have no effect.
 */
#include "net/ca_bundle.h"

#include <curl/curl.h>

#include <cstdlib>
#include <system_error>

namespace quillmere::http {

const char* const system_ca_bundles[5] = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Arch, Gentoo
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // Fedora, RHEL (the extracted store)
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/ssl/cert.pem",                                  // Alpine, Arch, macOS-like layouts
};

std::string choose_ca_bundle(const char* ssl_cert_file, const std::string& builtin,
                             const std::function<bool(const std::filesystem::path&)>& exists) {
  if (ssl_cert_file && *ssl_cert_file && exists(ssl_cert_file)) return ssl_cert_file;
  if (!builtin.empty() && exists(builtin)) return {};
  for (const char* candidate : system_ca_bundles)
    if (exists(candidate)) return candidate;
  return {};
}

const std::string& ca_bundle() {
  static const std::string chosen = [] {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    const std::string builtin = info && info->cainfo ? info->cainfo : "";
    // The error_code overload turns a failed lookup into false instead of an exception, so the
    // search moves on.
    return choose_ca_bundle(std::getenv("SSL_CERT_FILE"), builtin, [](const std::filesystem::path& p) {
      std::error_code error;
      return std::filesystem::is_regular_file(p, error);
    });
  }();
  return chosen;
}

}  // namespace quillmere::http
