#include "cloud/internal/credentials_impl.h"

#include <memory>

namespace korvel {
namespace cloud {

Credentials::~Credentials() = default;

std::shared_ptr<Credentials> MakeKorvelDefaultCredentials(Options opts) {
  return std::make_shared<internal::KorvelDefaultCredentialsConfig>(
      std::move(opts));
}

std::shared_ptr<Credentials> MakeInsecureCredentials(Options opts) {
  return std::make_shared<internal::InsecureCredentialsConfig>(
      std::move(opts));
}

}  // namespace cloud
}  // namespace korvel
