/*
 * Runs choose_ca_bundle over a table of file layouts without looking at the real disk. Each row
 * names the user's bundle, the path built into libcurl and the files that exist, and a lambda
 * answers the existence questions from that set. The expected order is the user's file, then
 * libcurl's own path, then the known system locations.
 */
#include "net/ca_bundle.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quillmere::http {
namespace {

// A null ssl_cert_file means the user named no bundle, while an empty builtin means libcurl has no
// path of its own.
struct Case {
  const char* what;
  const char* ssl_cert_file;
  const char* builtin;
  std::set<std::string> present;
  const char* chosen;  // "" keeps libcurl's own choice
};

TEST(CaBundle, TheSystemBundleIsFoundOnEachDistributionLayout) {
  const std::string debian = "/etc/ssl/certs/ca-certificates.crt";
  const std::string fedora = "/etc/pki/tls/certs/ca-bundle.crt";
  const std::string fedora_extracted = "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem";
  const std::string suse = "/etc/ssl/ca-bundle.pem";
  const std::string arch_pem = "/etc/ssl/cert.pem";
  // The rows keep c_str() pointers into the strings above, so those must outlive the table. With
  // both Fedora files present, the ca-bundle.crt path goes before the extracted one.
  const Case cases[] = {
      {"Debian libcurl on Debian", nullptr, debian.c_str(), {debian}, ""},
      {"Debian libcurl on Ubuntu", nullptr, debian.c_str(), {debian, arch_pem}, ""},
      {"Debian libcurl on Fedora", nullptr, debian.c_str(), {fedora, fedora_extracted}, fedora.c_str()},
      {"Debian libcurl on Fedora, extracted store only",
       nullptr,
       debian.c_str(),
       {fedora_extracted},
       fedora_extracted.c_str()},
      {"Debian libcurl on Arch", nullptr, debian.c_str(), {debian, arch_pem}, ""},
      {"Debian libcurl on openSUSE", nullptr, debian.c_str(), {suse}, suse.c_str()},
      {"Debian libcurl on Alpine", nullptr, debian.c_str(), {arch_pem}, arch_pem.c_str()},
      {"libcurl without a built-in bundle", nullptr, "", {debian}, debian.c_str()},
      {"the user's own bundle wins",
       "/home/p/corp.pem",
       debian.c_str(),
       {debian, "/home/p/corp.pem"},
       "/home/p/corp.pem"},
      {"a missing user bundle is passed over", "/home/p/gone.pem", debian.c_str(), {fedora}, fedora.c_str()},
      {"nothing anywhere: libcurl's own choice", nullptr, debian.c_str(), {}, ""},
  };
  for (const Case& c : cases) {
    const auto exists = [&](const std::filesystem::path& p) { return c.present.count(p.string()) != 0; };
    EXPECT_EQ(choose_ca_bundle(c.ssl_cert_file, c.builtin, exists), c.chosen) << c.what;
  }
}

}  // namespace
}  // namespace quillmere::http
