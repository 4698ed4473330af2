// The AWS instance metadata service, as routes that mount on an
// `HttpTestServer` (tests reach it by redirecting the metadata origin's
// connections to the server's plain port).
//
// It answers an IMDSv2 session token for a PUT with the lifetime header, the
// availability zone, the role name and the role's temporary credentials.
// When a session token is required, every GET must carry it (else 401).
// Every request is recorded.
#ifndef KORVEL_TESTING_FAKE_SERVICE_AUTH_AWS_METADATA_H
#define KORVEL_TESTING_FAKE_SERVICE_AUTH_AWS_METADATA_H

#include <mutex>
#include <string>
#include <vector>

#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class FakeAwsMetadata {
 public:
  static constexpr char kSessionTokenPath[] = "/latest/api/token";
  static constexpr char kZonePath[] =
      "/latest/meta-data/placement/availability-zone";
  static constexpr char kRolesPath[] =
      "/latest/meta-data/iam/security-credentials";

  FakeAwsMetadata() = default;
  FakeAwsMetadata(FakeAwsMetadata const&) = delete;
  FakeAwsMetadata& operator=(FakeAwsMetadata const&) = delete;

  // GETs must carry this session token; "" accepts GETs without one.
  void RequireSessionToken(std::string token);
  void SetZone(std::string zone);
  void SetRole(std::string role);
  // The role's credentials body, answered as it is.
  void SetCredentialsBody(std::string body);
  // A credentials body with these three values.
  static std::string CredentialsJson(std::string const& access_key_id,
                                     std::string const& secret_access_key,
                                     std::string const& token);

  void Mount(HttpTestServer& server);
  HttpTestResponse Handle(HttpTestRequest const& request);
  std::vector<HttpTestRequest> Requests() const;

 private:
  mutable std::mutex mu_;
  std::string session_token_;
  std::string zone_ = "xx-east-1a";
  std::string role_ = "workload-role";
  std::string credentials_body_;
  std::vector<HttpTestRequest> requests_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_AUTH_AWS_METADATA_H
