// A gmock stand-in for token credentials, with every operation mocked.
#ifndef KORVEL_TESTING_CLIENT_MOCK_CREDENTIALS_H
#define KORVEL_TESTING_CLIENT_MOCK_CREDENTIALS_H

#include <gmock/gmock.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cloud/internal/oauth2_credentials.h"

namespace korvel {
namespace cloud {
namespace testing_util {

// Every method is marked override, so a changed signature in the base class breaks the build
// instead of leaving an expectation that is never met.
class MockCredentials : public oauth2_internal::Credentials {
 public:
  MOCK_METHOD(StatusOr<std::vector<std::uint8_t>>, SignBlob,
              (std::optional<std::string> const&, std::string const&),
              (const, override));
  MOCK_METHOD(std::string, AccountEmail, (), (const, override));
  MOCK_METHOD(std::string, KeyId, (), (const, override));
  // The two overloads are separate mocks told apart by their arguments: an expectation on the one
  // taking Options does not cover the one without. The project_id pair works the same way.
  MOCK_METHOD(StatusOr<std::string>, universe_domain, (Options const&),
              (const, override));
  MOCK_METHOD(StatusOr<std::string>, universe_domain, (), (const, override));
  MOCK_METHOD(StatusOr<std::string>, project_id, (Options const&),
              (const, override));
  MOCK_METHOD(StatusOr<std::string>, project_id, (), (const, override));
  MOCK_METHOD(StatusOr<AccessToken>, GetToken, (TimePoint), (override));
  // The return type is qualified because the method has the same name, which hides the type inside
  // the class.
  MOCK_METHOD(oauth2_internal::AllowedLocationsRequest,
              AllowedLocationsRequest, (), (const, override));
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_MOCK_CREDENTIALS_H
